// The whole run called in-process: it hands back its exit code, leaves the
// process going, starts from zeroed state every time, and allocates nothing.

#include "translator/driver.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/capture.h"
#include "tests/support/fault_fake.h"
#include "tests/support/temp_dir.h"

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

using testkit::RunResult;

// Runs popr in dir with the standard output in a file, counting the
// allocations of the run alone.
RunResult RunIn(const testkit::TempDir& dir, std::vector<const char*> args) {
  testkit::WorkingDir in(dir.Dir());
  args.insert(args.begin(), "popr");
  args.push_back(nullptr);
  return testkit::Capture([&args] {
    countingAllocations = true;
    int exitCode = RunPopr(static_cast<int>(args.size() - 1), args.data());
    countingAllocations = false;
    return exitCode;
  });
}

TEST(InProcess, RunsRepeatedlyFromZeroedStateWithoutAllocating) {
  testkit::TempDir dir;
  dir.Write("zones.txt", "TZN\r\n#a\r\n1\r\n01.04.1981\r\n2\r\n#b\r\n3\r\n");
  dir.Write("summer.txt", "2010\r\n1\r\n28.03.2010 02:00 LASTSUNDAY\r\n31.10.2010 03:00\r\n");
  dir.Write("bad.txt", "TZN\r\n#a\r\n999\r\n");
  const std::string ok =
      "Local-Greenwich Time Corrections Translator For TALVIK\r\nZones file format: TZN\r\n"
      "Compile Zones: ++\r\nCompiling Sommer(DayLight) Time Corrections: ++\r\nOK!\r\n";
  allocations = 0;
  RunResult first = RunIn(dir, {"1", "zones", "summer"});
  std::string records = dir.Read("popr_1.tzn");
  std::string summer = dir.Read("popr_1.som");
  RunResult failed = RunIn(dir, {"2", "bad"});
  RunResult again = RunIn(dir, {"1", "zones", "summer"});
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
  EXPECT_EQ(dir.Read("popr_1.tzn"), records);
  EXPECT_EQ(dir.Read("popr_1.som"), summer);
}

// A TMZ zone's values as tables write them, a few tokens again and again,
// and more changes than its entries hold: the singles kept within a run and
// the limit message's text, made in place, allocate nothing either, and a
// second run gives the same messages and the same values.
TEST(InProcess, RunsATmzZonePastItsLimitRepeatedlyWithoutAllocating) {
  const char* const tokens[] = {"2.5", "3", "-0.75", "3"};
  const float values[] = {2.5f, 3.0f, -0.75f, 3.0f};
  std::string table = "TMZ\r\n#a\r\n3\r\n";
  for (int change = 1; change <= 22; ++change) {
    table += "01.01." + std::to_string(1980 + change) + "\r\n" + tokens[change % 4] + "\r\n";
  }
  testkit::TempDir dir;
  dir.Write("zones.txt", table);
  dir.Write("summer.txt", "");
  // The message after each value that leaves the zone full, from the 18th
  // change on, with the number of the line after the value.
  std::string limit;
  for (int line : {40, 42, 44, 46, 48}) {
    limit += "\r\nError: Number of Time Changes for Zone is LIMITED to 20! (Line " + std::to_string(line) + ")\r\n";
  }
  const std::string console = "Local-Greenwich Time Corrections Translator For TALVIK\r\nZones file format: TMZ\r\n"
                              "Compile Zones: " + limit +
                              "+\r\nCompiling Sommer(DayLight) Time Corrections: +\r\nOK!\r\n";
  allocations = 0;
  RunResult first = RunIn(dir, {"1", "zones", "summer"});
  std::string records = dir.Read("popr_1.tmz");
  RunResult again = RunIn(dir, {"1", "zones", "summer"});
  EXPECT_EQ(allocations, 0);

  EXPECT_EQ(first.exitCode, 0);
  EXPECT_EQ(first.console, console);
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_EQ(again.console, console);
  EXPECT_EQ(dir.Read("popr_1.tmz"), records);
  // Entries 2 to 19 hold the first 18 changes, entry 20 the last, which
  // replaced the ones before it there.
  ASSERT_EQ(records.size(), 160u);
  for (int entry = 1; entry <= 20; ++entry) {
    int change = entry == 20 ? 22 : entry - 1;
    float value;
    std::memcpy(&value, records.data() + 8 * (entry - 1) + 4, sizeof value);
    EXPECT_EQ(value, entry == 1 ? 3.0f : values[change % 4]) << "entry " << entry;
  }
}

// With descriptor 0 closed the zones table is opened on it: the run goes as
// on any other descriptor and closes it again.
TEST(InProcess, ZonesTableOnAClosedStandardInput) {
  testkit::TempDir dir;
  dir.Write("zones.txt", "TZN\r\n#a\r\n1\r\n");
  dir.Write("summer.txt", "");
  // Open whatever the test was started with, so that the capture's own
  // descriptors do not take 0; put back after the run.
  if (fcntl(0, F_GETFD) == -1) {
    ASSERT_EQ(open("/dev/null", O_RDONLY), 0);
  }
  int standardInput = dup(0);
  ASSERT_GE(standardInput, 0);
  testkit::FaultFake fake;
  fake.KeepLog();
  bool closedAfter = false;
  RunResult run;
  {
    testkit::WorkingDir in(dir.Dir());
    const char* const argv[] = {"popr", "1", "zones", "summer", nullptr};
    // Closed only now: the capture's own descriptors are taken before.
    run = testkit::Capture([&] {
      close(0);
      int exitCode = RunPopr(4, argv);
      closedAfter = fcntl(0, F_GETFD) == -1;
      return exitCode;
    });
  }
  dup2(standardInput, 0);
  close(standardInput);

  std::vector<testkit::Call> opens = fake.Log(testkit::Op::Open);
  ASSERT_FALSE(opens.empty());
  EXPECT_EQ(opens[0].path, "zones.txt");
  EXPECT_EQ(opens[0].fd, 0) << "the zones table took descriptor 0";
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.console,
            "Local-Greenwich Time Corrections Translator For TALVIK\r\nZones file format: TZN\r\n"
            "Compile Zones: +\r\nCompiling Sommer(DayLight) Time Corrections: +\r\nOK!\r\n");
  EXPECT_EQ(dir.Read("popr_1.tzn").size(), 50u);
  EXPECT_EQ(dir.Read("popr_1.som").size(), 46u);
  EXPECT_TRUE(closedAfter) << "descriptor 0 was left open";
}

}  // namespace
}  // namespace popr
