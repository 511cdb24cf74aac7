// The whole run called in-process: it hands back its exit code, leaves the
// process going, starts from zeroed state every time, and allocates nothing.

#include "translator/driver.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

std::atomic<bool> countingAllocations{false};
std::atomic<int> allocations{0};

}  // namespace

// Counts the allocations made while a run is going on.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (countingAllocations) ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace popr {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Runs popr in dir with the standard output in a file; gives back the exit
// code and the console bytes.
struct InProcessRun {
  int exitCode;
  std::string console;
};

InProcessRun RunIn(const std::string& dir, std::vector<const char*> args) {
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  std::string consolePath = dir + "/console";
  int console = open(consolePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int savedStdout = dup(1);
  dup2(console, 1);
  close(console);
  args.insert(args.begin(), "popr");
  countingAllocations = true;
  int exitCode = RunPopr(static_cast<int>(args.size()), args.data());
  countingAllocations = false;
  dup2(savedStdout, 1);
  close(savedStdout);
  std::filesystem::current_path(previous);
  InProcessRun run{exitCode, ReadFile(consolePath)};
  std::filesystem::remove(consolePath);
  return run;
}

class InProcess : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/popr-run-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
};

TEST_F(InProcess, RunsRepeatedlyFromZeroedStateWithoutAllocating) {
  WriteFile(dir_ + "/zones.txt", "TZN\r\n#a\r\n1\r\n01.04.1981\r\n2\r\n#b\r\n3\r\n");
  WriteFile(dir_ + "/summer.txt", "2010\r\n1\r\n28.03.2010 02:00 LASTSUNDAY\r\n31.10.2010 03:00\r\n");
  WriteFile(dir_ + "/bad.txt", "TZN\r\n#a\r\n999\r\n");
  const std::string ok =
      "Local-Greenwich Time Corrections Translator For TALVIK\r\nZones file format: TZN\r\n"
      "Compile Zones: ++\r\nCompiling Sommer(DayLight) Time Corrections: ++\r\nOK!\r\n";
  allocations = 0;
  InProcessRun first = RunIn(dir_, {"1", "zones", "summer"});
  std::string records = ReadFile(dir_ + "/popr_1.tzn");
  std::string summer = ReadFile(dir_ + "/popr_1.som");
  InProcessRun failed = RunIn(dir_, {"2", "bad"});
  InProcessRun again = RunIn(dir_, {"1", "zones", "summer"});
  EXPECT_EQ(allocations, 0);

  EXPECT_EQ(first.exitCode, 0);
  EXPECT_EQ(first.console, ok);
  EXPECT_EQ(records.size(), 100u);
  EXPECT_EQ(summer.size(), 69u);
  EXPECT_EQ(failed.exitCode, 201);
  EXPECT_EQ(failed.console,
            "Local-Greenwich Time Corrections Translator For TALVIK\r\nZones file format: TZN\r\n"
            "Compile Zones: Runtime error 201 at 0000:013C.\r\n");
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_EQ(again.console, ok);
  EXPECT_EQ(ReadFile(dir_ + "/popr_1.tzn"), records);
  EXPECT_EQ(ReadFile(dir_ + "/popr_1.som"), summer);
}

}  // namespace
}  // namespace popr
