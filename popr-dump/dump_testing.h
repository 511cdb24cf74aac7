// What the tests of popr-dump share beyond the test kit: runs of RunDump
// with both standard streams captured, runs of RunPopr in a directory, and
// record bytes built by hand, independently of records/.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "popr-dump/dump.h"
#include "tests/support/cases.h"
#include "tests/support/descriptors.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "translator/driver.h"

namespace popr::dump::testing {

using testkit::Case;
using testkit::CaseName;
using testkit::ReadFile;
using testkit::TempDir;
using testkit::WriteFile;

struct Ran {
  int status = -1;
  std::string out, err;
};

// RunDump on args (argv[0] added), its standard output captured or sent to
// the descriptor outFd, its standard error captured.
inline Ran Dump(const std::vector<std::string>& args, int outFd = -1) {
  TempDir dir;
  std::vector<const char*> argv = {"popr-dump"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  Ran ran;
  {
    constexpr int Flags = O_WRONLY | O_CREAT | O_TRUNC;
    testkit::Redirect err(2, dir.Path("err"), Flags);
    if (outFd >= 0) {
      testkit::Redirect out(1, outFd);
      ran.status = RunDump(static_cast<int>(argv.size() - 1), argv.data());
    } else {
      testkit::Redirect out(1, dir.Path("out"), Flags);
      ran.status = RunDump(static_cast<int>(argv.size() - 1), argv.data());
    }
  }
  ran.out = dir.Read("out");
  ran.err = dir.Read("err");
  return ran;
}

// popr run in-process in dir, its console discarded; the exit code.
inline int Popr(const std::string& dir, const std::vector<std::string>& args) {
  std::vector<const char*> argv = {"popr"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  testkit::WorkingDir in(dir);
  testkit::Redirect console(1, "/dev/null", O_WRONLY);
  return RunPopr(static_cast<int>(argv.size() - 1), argv.data());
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
// The entries given, then unused ones (latest date, 0) up to 20 or 10.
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
