// Runs called in-process with the standard output captured: the exit code
// and the console bytes of the run, with the output on a regular file or on
// a terminal (a character device, which the console writes to statement by
// statement).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace popr::testkit {

struct RunResult {
  int exitCode = -1;
  std::string console;
};

enum class Console {
  File,      // a regular file: output goes in whole buffers and at the end
  Terminal,  // a pseudo-terminal in raw mode: every byte as it is written
};

// Calls run with the standard output on console; run gives the exit code.
// The translator's tests pass a lambda calling RunPopr.
RunResult Capture(const std::function<int()>& run, Console console = Console::File);

// A run of flow through ExecuteRun (the command line just "popr"), without
// touching the standard output, and the same run captured.
int RunFlow(const std::function<void()>& flow);
RunResult CaptureFlow(const std::function<void()>& flow, Console console = Console::File);

// A run of a whole program entry such as RunPopr on args (argv[0] added).
RunResult CaptureProgram(int (*entry)(int, const char* const*), const std::vector<std::string>& args,
                         Console console = Console::File);

// A companion program's run: its status and both standard streams.
struct StreamsResult {
  int status = -1;
  std::string out, err;
};

// Calls run with the standard output and error each in a file of its own, or
// the standard output on the descriptor outFd when one is given (out then
// comes back empty).
StreamsResult CaptureStreams(const std::function<int()>& run, int outFd = -1);

// A companion's in-process entry (RunCheck, RunDump, ...) on args, with
// argv[0] the program's name, its streams captured.
StreamsResult RunCompanion(int (*entry)(int, const char* const*), const char* name,
                           const std::vector<std::string>& args, int outFd = -1);

// "Runtime error NNN at 0000:PPPP." and the line end, as a failed run
// writes it.
std::string RuntimeError(int number, uint16_t place);

}  // namespace popr::testkit
