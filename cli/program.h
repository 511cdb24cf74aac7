// The manners that the companion programs share (popr-check, popr-dump,
// popr-diff, popr-tzdb; popr's command line and numbers are its own): their
// statuses, their messages on standard error, and the end of a run, where a
// failed write of either standard stream is trouble like any other.
//
//   PROG: text                              a message
//   PROG: FILE: reason                      a file that failed, named
//   PROG: text                              a usage mistake, then
//   Try 'PROG --help' for more information.
//   PROG 1.1.0                              --version, on standard output
#pragma once

#include <string>
#include <string_view>

#include "cli/streams.h"

namespace popr::cli {

// The statuses, as grep and diff have them.
inline constexpr int Done = 0;     // done, and nothing found
inline constexpr int Found = 1;    // found something: a finding, records popr cannot have made,
                                   // differences, a zone that is not known or not held
inline constexpr int Trouble = 2;  // could not do the job: a file that cannot be read, a failed
                                   // write of standard output or error, a usage mistake
inline constexpr int Interrupted = 130;  // a keyboard break, as a shell reports SIGINT

// One run of a companion program. While it lives, a keyboard break is only
// recorded (fileio's BreakPending), for the program to act on between its
// steps, and a closed pipe fails a write instead of ending the process.
class Program {
 public:
  explicit Program(const char* name);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  const char* Name() const { return name_; }
  OutputStream& Out() { return out_; }
  ErrorStream& Err() { return err_; }

  // "PROG: text".
  void Message(std::string_view text);
  // "PROG: FILE: reason"; the run's status becomes Trouble.
  void FileTrouble(std::string_view file, std::string_view reason);
  // The usage mistake and the line pointing to --help; gives Trouble.
  int UsageMistake(std::string_view text);
  // The status so far: the worst that was noted (Trouble over Found).
  void Note(int status);
  int Status() const { return status_; }

  // What --version shows: "PROG VERSION" and a line feed.
  std::string VersionLine() const;

  // Whether a keyboard break has come: the program should stop.
  bool BreakCame() const;

  // The end of the run: standard output written out, then the status. A
  // break gives 130 after "PROG: interrupted"; a failed write of standard
  // output or error gives Trouble, with a message where standard error still
  // takes one. A reader that has gone from either (EPIPE: `| head`) stopped
  // the output on purpose: the program ends quietly with the status it had.
  int Finish(int status);
  int Finish() { return Finish(status_); }

 private:
  const char* name_;
  OutputStream out_;
  ErrorStream err_;
  int status_ = Done;
};

// For main, after the run: closes the standard output and error, so that a
// write the system held back fails where it can still be told (a full disk
// over NFS), and gives Trouble when one of them fails.
int CloseStandardStreams(const char* program, int status);

}  // namespace popr::cli
