// A companion program's keyboard breaks: while the guard lives, Ctrl-C
// only records the break (fileio's BreakPending), and a closed pipe fails a
// write instead of ending the process. The program acts on the break itself,
// between its files, and ends with status 130.
#pragma once

namespace popr::cli {

class BreakHandling {
 public:
  BreakHandling();
  ~BreakHandling();
  BreakHandling(const BreakHandling&) = delete;
  BreakHandling& operator=(const BreakHandling&) = delete;
};

// The status of a program that a keyboard break ended, as a shell reports
// a process that SIGINT ended.
inline constexpr int Interrupted = 130;

}  // namespace popr::cli
