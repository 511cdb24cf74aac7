// What the tests of popr-dump share: a temporary directory, whole-file
// reads and writes, runs of RunDump and RunPopr in-process with their
// output captured, and record bytes built independently of records/.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "popr-dump/dump.h"
#include "translator/driver.h"

namespace popr::dump::testing {

// Names each case of a table by its name field.
struct CaseName {
  template <typename Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
    return info.param.name;
  }
};

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "popr-dump-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary directory");
    dir_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(dir_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Dir() const { return dir_; }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// Points descriptor fd at target until the guard goes.
class Redirect {
 public:
  Redirect(int fd, int target) : fd_(fd) {
    std::fflush(nullptr);
    saved_ = dup(fd);
    dup2(target, fd);
  }
  ~Redirect() {
    std::fflush(nullptr);
    dup2(saved_, fd_);
    close(saved_);
  }
  Redirect(const Redirect&) = delete;
  Redirect& operator=(const Redirect&) = delete;

 private:
  int fd_;
  int saved_;
};

struct Ran {
  int status = -1;
  std::string out, err;
};

// RunDump on args (argv[0] added), its standard output on the file or
// descriptor given, else captured.
inline Ran Dump(const std::vector<std::string>& args, int outFd = -1) {
  TempDir dir;
  std::vector<const char*> argv = {"popr-dump"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  int out = outFd >= 0 ? outFd : open(dir.Path("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int err = open(dir.Path("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  Ran ran;
  {
    Redirect toOut(1, out), toErr(2, err);
    ran.status = RunDump(static_cast<int>(argv.size() - 1), argv.data());
  }
  if (outFd < 0) close(out);
  close(err);
  ran.out = ReadFile(dir.Path("out"));
  ran.err = ReadFile(dir.Path("err"));
  return ran;
}

// popr run in-process in dir, its console discarded; the exit code.
inline int Popr(const std::string& dir, const std::vector<std::string>& args) {
  std::vector<const char*> argv = {"popr"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  int null = open("/dev/null", O_WRONLY);
  int code;
  {
    Redirect console(1, null);
    code = RunPopr(static_cast<int>(argv.size() - 1), argv.data());
  }
  close(null);
  std::filesystem::current_path(previous);
  return code;
}

// Record bytes written out by hand, little-endian.
inline std::string Le32(int32_t value) {
  uint32_t u = static_cast<uint32_t>(value);
  return std::string{static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
                     static_cast<char>(u >> 24)};
}
inline std::string Single(float value) { return Le32(std::bit_cast<int32_t>(value)); }

inline constexpr int32_t Earliest = -2399270;
inline constexpr int32_t Latest = 782028;

struct TmzEntry {
  int32_t day;
  float value;
};
struct TznEntry {
  int32_t day;
  int8_t value;
};
inline std::string TmzRecord(const std::vector<TmzEntry>& entries) {
  std::string bytes;
  for (const TmzEntry& e : entries) bytes += Le32(e.day) + Single(e.value);
  for (size_t k = entries.size(); k < 20; ++k) bytes += Le32(Latest) + Single(0.0f);
  return bytes;
}
inline std::string TznRecord(const std::vector<TznEntry>& entries) {
  std::string bytes;
  for (const TznEntry& e : entries) bytes += Le32(e.day) + std::string(1, static_cast<char>(e.value));
  for (size_t k = entries.size(); k < 10; ++k) bytes += Le32(Latest) + std::string(1, '\0');
  return bytes;
}
inline std::string SomRecord(int32_t year, int8_t value, int32_t summerDay, int32_t summerTime,
                             uint8_t keys, int32_t winterDay, int32_t winterTime, uint8_t keyw) {
  return Le32(year) + std::string(1, static_cast<char>(value)) + Le32(summerDay) + Le32(summerTime) +
         std::string(1, static_cast<char>(keys)) + Le32(winterDay) + Le32(winterTime) +
         std::string(1, static_cast<char>(keyw));
}
inline std::string Opening() { return SomRecord(Earliest, 0, Earliest, 0, 0, Earliest, 0, 0); }
inline std::string Closing() { return SomRecord(Latest, 0, Latest, 86399, 0, Latest, 86399, 0); }

}  // namespace popr::dump::testing
