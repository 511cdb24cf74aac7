// Every system call of a companion program's run failed in turn. The run is
// made as the program's main makes it (its entry, then the close of the
// standard streams), once clean, with a log of its calls; then each call is
// made to fail with every errno of the error table and a few it does not
// list, to write short, to be interrupted by another signal and by a
// keyboard break. Each such run must end as the programs' manners say:
//
//   - a failed open, fstat, stat or read of a file the program reads:
//     status 2, or 1 where a file that is not there (ENOENT, ENOTDIR) is
//     something the program finds and says so (popr-tzdb's unknown zone);
//   - a failed close of a file read whole: nothing changes;
//   - a failed open, write or close of a file the program writes: status 2;
//   - a failed write or close of the standard output: status 2 and
//     "PROG: standard output: REASON", but for a reader that has gone
//     (EPIPE), which ends the output quietly with the status the run had,
//     and a close that finds no standard output (EBADF), which changes
//     nothing;
//   - a failed write or close of the standard error: status 2, quietly for
//     EPIPE and EBADF as for the standard output;
//   - a short write, or another signal: nothing changes;
//   - a keyboard break: status 130;
//
// and the messages that a failure on a file adds name that file, as the
// program shows it, and no other that the run reads or writes; those of a
// failed standard stream name none. Whenever a run ends with 0 or with the
// clean run's status, its standard output is the clean one: nothing
// half-written is presented as complete. No run may crash or hang.
//
// A program that keeps files of its own in folders (popr-update's state,
// and the folder it puts files in) names them: every call on a path in
// such a folder that fails (a sync, a rename, a link, a lock, ...) must
// end with 2 and a message naming that path (either name of a rename),
// but a failed close of a file only read changes nothing (or, where popr's
// run reads it, ends so too), a look-up or a
// removal that finds nothing (ENOENT, ENOTDIR) may be taken for a file that
// is not there, a short write may be taken for a full disk (as popr's run
// takes it): 2 and a message naming the path, and a run that only looks
// may take an open for writing that is refused for a folder it may only
// read, and go on as the clean run did. The folder "." holds the
// relative paths (a run in a folder it changed into), "the working folder"
// in the messages. Such a program's runs change what they find: prepare
// puts it back before each run, and check says what is wrong with what a
// run left (strict: but after a look-up that was made to find nothing,
// which may make the program take what is there for something else).
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace popr::testkit {

struct CompanionSweep {
  const char* program;                    // "popr-check": argv[0], and how its messages start
  int (*entry)(int, const char* const*);  // its Run... entry, called in-process
  std::vector<std::string> args;
  // The files the run reads, by path, with the name its messages give each.
  std::map<std::string, std::string> inputs;
  // The files it writes (a page), the same way.
  std::map<std::string, std::string> outputs = {};
  // The inputs whose absence is something the run finds (status 1).
  std::set<std::string> foundWhenMissing = {};
  // The folders it keeps files of its own in.
  std::vector<std::string> folders = {};
  // A run that only looks (popr-update's status and history) takes an open
  // for writing in its folders that is refused (EACCES, EPERM, EROFS) for a
  // folder it may only read, and may go on as the clean run did.
  bool onlyLooks = false;
  std::function<void()> prepare = {};
  std::function<std::string(bool strict)> check = {};
};

// The broken expectations, one line each ("read#2 EIO: status 0, not 2");
// empty when every run ended as it should. calls receives the number of
// calls of the clean run, runs the number of runs made.
std::vector<std::string> SweepCompanion(const CompanionSweep& sweep, int& calls, int& runs);

// The sweep as a test: each broken expectation fails it, and so does a
// clean run of fewer than fewest calls (one that stopped before its
// fixtures were read); the counts become the test's properties "calls"
// and "runs".
void ExpectSweepHolds(const CompanionSweep& sweep, int fewest);

}  // namespace popr::testkit
