// Every system call of a companion program's run failed in turn. The run is
// made once clean, with a log of its calls; then each call is made to fail
// with every errno of the error table and a few it does not list, to write
// short, to be interrupted by another signal and by a keyboard break. Each
// such run must end as the programs' manners say:
//
//   - a failed open, fstat, stat or read of a file the program reads:
//     status 2, and a message that names that file (as the program shows
//     it), no other;
//   - a failed close of a file read whole: nothing changes;
//   - a failed open, write or close of a file the program writes: status 2
//     and a message that names that file;
//   - a failed write of the standard output: status 2 and "PROG: standard
//     output: REASON", but for a reader that has gone (EPIPE), which ends
//     the output quietly with the status the run had;
//   - a failed write of the standard error: status 2;
//   - a short write, or another signal: nothing changes;
//   - a keyboard break: status 130;
//
// and whenever a run ends with 0 or with the clean run's status, its
// standard output is the clean one: nothing half-written is presented as
// complete. No run may crash or hang.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/capture.h"

namespace popr::testkit {

struct CompanionSweep {
  const char* program;                     // "popr-check", for the messages
  std::function<StreamsResult()> run;      // the program in-process
  // The files the run reads, by path, with the name its messages give each.
  std::map<std::string, std::string> inputs;
  // The files it writes (a page), the same way.
  std::map<std::string, std::string> outputs = {};
};

// The broken expectations, one line each ("read#2 EIO: status 0, not 2");
// empty when every run ended as it should. calls receives the number of
// calls of the clean run, runs the number of runs made.
std::vector<std::string> SweepCompanion(const CompanionSweep& sweep, int& calls, int& runs);

}  // namespace popr::testkit
