/*
 * Swaps a descriptor with dup and dup2 and puts it back when the guard goes, and looks at the
 * descriptor table to show leaks.
 */
#include "tests/support/descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace popr::testkit {

Redirect::Redirect(int fd, const std::string& target, int flags) : fd_(fd) {
  std::fflush(stdout);
  saved_ = ::dup(fd);
  int opened = ::open(target.c_str(), flags, 0666);
  if (saved_ < 0 || opened < 0 || ::dup2(opened, fd) < 0) {
    // A constructor that throws gets no destructor call, so both descriptors are released here.
    if (opened >= 0) ::close(opened);
    if (saved_ >= 0) ::close(saved_);
    throw std::runtime_error("cannot redirect to " + target);
  }
  ::close(opened);
}

Redirect::Redirect(int fd, int target) : fd_(fd) {
  std::fflush(stdout);
  saved_ = ::dup(fd);
  if (saved_ < 0 || ::dup2(target, fd) < 0) {
    if (saved_ >= 0) ::close(saved_);
    throw std::runtime_error("cannot redirect a descriptor");
  }
}

Redirect::~Redirect() {
  ::dup2(saved_, fd_);
  ::close(saved_);
}

int OpenDescriptors() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count;
}

int LowestFreeDescriptor() {
  // dup picks the lowest unused number: with 0, 1, 2 and 5 open it gives 3.
  int fd = ::dup(2);
  ::close(fd);
  return fd;
}

}  // namespace popr::testkit
