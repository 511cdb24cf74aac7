// The floor makes the writes that popr makes: a run of popr on each generated
// table, with the console a terminal (a character device, as /dev/null is),
// writes as many records as the generator counted, one write each, and makes
// one console write per counted statement.

#include "bench/tables.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/capture.h"
#include "tests/support/cases.h"
#include "tests/support/fault_fake.h"
#include "tests/support/temp_dir.h"
#include "translator/driver.h"

namespace popr::bench {
namespace {

struct TableCase : testkit::Case {
  uint64_t zoneLines;   // the zones table's lines
  uint64_t zoneBytes;   // or its size, when not 0
  uint64_t summerYears; // a summer table of that many years, when not 0
};

class Tables : public testing::TestWithParam<TableCase> {};

TableCounts Write(const std::string& path, const TableCase& c, bool summer) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  EXPECT_NE(out, nullptr) << path;
  if (out == nullptr) return {};
  TableCounts counts = summer ? WriteSummerTable(out, c.summerYears)
                              : WriteZonesTable(out, c.zoneLines, c.zoneBytes);
  std::fclose(out);
  return counts;
}

int WritesTo(const testkit::FaultFake& fake, const std::string& path, size_t size) {
  int count = 0;
  for (const testkit::Call& call : fake.Log(testkit::Op::Write)) {
    if (call.path == path) {
      EXPECT_EQ(call.count, size) << path;
      ++count;
    }
  }
  return count;
}

TEST_P(Tables, CountTheWritesOfARun) {
  const TableCase& c = GetParam();
  testkit::TempDir dir;
  TableCounts zones = Write(dir.Path("zones.txt"), c, false);
  TableCounts summer;
  std::vector<std::string> args = {"1", "zones.txt"};
  if (c.summerYears != 0) {
    summer = Write(dir.Path("summer.txt"), c, true);
    args.push_back("summer.txt");
  }
  EXPECT_EQ(zones.bytes, dir.Read("zones.txt").size());
  if (c.zoneBytes == 0) {
    EXPECT_EQ(zones.lines, c.zoneLines);
  } else {
    EXPECT_GE(zones.bytes, c.zoneBytes);
  }

  testkit::WorkingDir here(dir.Dir());
  testkit::FaultFake fake;
  fake.KeepLog();
  testkit::RunResult run = testkit::CaptureProgram(RunPopr, args, testkit::Console::Terminal);
  ASSERT_EQ(run.exitCode, 0) << run.console.substr(run.console.size() - 200);

  int console = 0;
  for (const testkit::Call& call : fake.Log(testkit::Op::Write)) console += call.fd == 1;
  EXPECT_EQ(WritesTo(fake, "popr_1.tmz", 160), static_cast<int>(zones.records));
  EXPECT_EQ(WritesTo(fake, "popr_1.som", 23), static_cast<int>(summer.records));
  EXPECT_EQ(console, static_cast<int>(zones.statements + summer.statements));
  EXPECT_EQ(dir.Read("popr_1.tmz").size(), 160 * zones.records);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Tables,
    testing::Values(TableCase{{"LargestZonesTable"}, LargestZonesLines, 0, 0},
                    TableCase{{"ZonesTableOfOneZone"}, 39, 0, 0},
                    TableCase{{"ZonesTableEndingInAShortZone"}, 100, 0, 0},
                    TableCase{{"ZonesTableWithALastComment"}, 101, 0, 0},
                    TableCase{{"ZonesTableBySize"}, 0, 50000, 0},
                    TableCase{{"WithASummerTable"}, 1000, 0, 300}),
    testkit::CaseName());

// The new table of the diff benchmark: compiled, its records are the old
// table's but for the zones it varies, each of which starts with another
// value.
TEST(VariedTable, ChangesTheRecordsOfItsZonesOnly) {
  constexpr uint64_t Vary = 3;
  testkit::TempDir dir;
  TableCase plain{{"Plain"}, 400, 0, 0};
  Write(dir.Path("old.txt"), plain, false);
  std::FILE* out = std::fopen(dir.Path("new.txt").c_str(), "wb");
  ASSERT_NE(out, nullptr);
  TableCounts counts = WriteZonesTable(out, plain.zoneLines, 0, Vary);
  std::fclose(out);
  EXPECT_EQ(counts.lines, plain.zoneLines);

  testkit::WorkingDir here(dir.Dir());
  for (const char* serial : {"1", "2"}) {
    std::vector<std::string> args = {serial, serial[0] == '1' ? "old.txt" : "new.txt"};
    ASSERT_EQ(testkit::CaptureProgram(RunPopr, args).exitCode, 0) << serial;
  }
  std::string old = dir.Read("popr_1.tmz"), changed = dir.Read("popr_2.tmz");
  ASSERT_EQ(old.size(), changed.size());
  ASSERT_EQ(old.size() % 160, 0u);
  size_t zones = old.size() / 160;
  EXPECT_GT(zones, 2 * Vary);
  for (size_t k = 0; k < zones; ++k) {
    bool varies = (k + 1) % Vary == 0;
    EXPECT_EQ(old.compare(160 * k, 160, changed, 160 * k, 160) != 0, varies) << "zone " << k + 1;
  }
}

}  // namespace
}  // namespace popr::bench
