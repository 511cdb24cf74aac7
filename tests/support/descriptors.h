// The process's file descriptors as the tests see them: one descriptor
// pointed elsewhere for a while, and counts that show a handle left open.
#pragma once

#include <string>

namespace popr::testkit {

// Points descriptor fd at target (a path opened with flags, or another
// descriptor) until the guard goes, then puts the original back. The
// standard output of the C library is flushed first, so that nothing the
// test printed lands in the target.
class Redirect {
 public:
  Redirect(int fd, const std::string& target, int flags);
  Redirect(int fd, int target);
  ~Redirect();
  Redirect(const Redirect&) = delete;
  Redirect& operator=(const Redirect&) = delete;

 private:
  int fd_;
  int saved_;
};

// The number of open file descriptors of the process.
int OpenDescriptors();

// The lowest free descriptor: the same before and after an operation that
// left no descriptor open.
int LowestFreeDescriptor();

}  // namespace popr::testkit
