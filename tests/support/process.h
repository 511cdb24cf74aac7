// Runs a built program as a process of its own, the way a user starts it.
#pragma once

#include <string>
#include <vector>

#include "tests/support/capture.h"

namespace popr::testkit {

// Runs binary with args in dir, the standard input from /dev/null and the
// standard output to a private file whose bytes come back as the console,
// or to stdoutPath when one is given (the console then comes back empty).
// The exit code is the process's, or 128 plus the signal that ended it.
RunResult RunProcess(const std::string& binary, const std::vector<std::string>& args,
                     const std::string& dir, const std::string& stdoutPath = "");

}  // namespace popr::testkit
