// Helpers of the output and run tests: a temporary directory, whole runs
// with the standard output captured, and a guard that puts the system-call
// table back after a test swapped one of its entries.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fileio/run.h"
#include "fileio/syscalls.h"

namespace popr::harness {

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/popr-output-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
  }
  ~TempDir() { std::filesystem::remove_all(dir_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  const std::string& Dir() const { return dir_; }

 private:
  std::string dir_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline bool Exists(const std::string& path) {
  struct stat status;
  return ::lstat(path.c_str(), &status) == 0;
}

// Puts Sys back as it was when the guard was made.
class SysGuard {
 public:
  SysGuard() : saved_(Sys) {}
  ~SysGuard() { Sys = saved_; }
  SysGuard(const SysGuard&) = delete;
  SysGuard& operator=(const SysGuard&) = delete;

 private:
  SystemCalls saved_;
};

// ExecuteRun wants a plain function; the flow of the test is kept here.
inline std::function<void()>& CurrentFlow() {
  static std::function<void()> flow;
  return flow;
}
inline void RunCurrentFlow() { CurrentFlow()(); }

struct RunResult {
  int exitCode = -1;
  std::string console;
};

// Runs flow with file descriptor fd of the process replaced by target
// (opened with flags) for the length of the run.
class Redirect {
 public:
  Redirect(int fd, const std::string& target, int flags) : fd_(fd) {
    std::fflush(stdout);
    saved_ = ::dup(fd);
    int opened = ::open(target.c_str(), flags, 0666);
    if (saved_ < 0 || opened < 0) throw std::runtime_error("cannot redirect to " + target);
    ::dup2(opened, fd);
    ::close(opened);
  }
  Redirect(int fd, int target) : fd_(fd) {
    std::fflush(stdout);
    saved_ = ::dup(fd);
    ::dup2(target, fd);
  }
  ~Redirect() {
    ::dup2(saved_, fd_);
    ::close(saved_);
  }
  Redirect(const Redirect&) = delete;
  Redirect& operator=(const Redirect&) = delete;

 private:
  int fd_;
  int saved_;
};

inline int RunFlow(const std::function<void()>& flow) {
  CurrentFlow() = flow;
  const char* const argv[] = {"popr", nullptr};
  return ExecuteRun(1, argv, RunCurrentFlow);
}

// A whole run with the standard output going to a regular file, and what
// landed there.
inline RunResult CaptureRun(const std::function<void()>& flow) {
  TempDir dir;
  std::string path = dir.Path("stdout");
  RunResult result;
  {
    Redirect out(1, path, O_WRONLY | O_CREAT | O_TRUNC);
    result.exitCode = RunFlow(flow);
  }
  result.console = ReadFile(path);
  return result;
}

inline std::string Message(const char* number, const char* place) {
  return std::string("Runtime error ") + number + " at 0000:" + place + ".\r\n";
}

// The number of open file descriptors of the process.
inline int OpenDescriptors() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count;
}

// Names the cases of a table by their name field.
struct CaseName {
  template <typename Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& p) const {
    return p.param.name;
  }
};

}  // namespace popr::harness
