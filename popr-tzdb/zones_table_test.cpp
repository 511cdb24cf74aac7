// Which changes of a zone's standard offset its record gets, and which
// zones' headers can say that the standard offset is the summer one.

#include "popr-tzdb/zones_table.h"

#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

#include "popr-tzdb/summer.h"
#include "tests/support/databases.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace popr::tzdb {
namespace {

// Noon keeps the change well inside its date. The leading 0 has no effect on these tests, as
// SelectEntries reads only clockBefore and offset.
OffsetChange On(int year, int month, int day, int32_t hours) {
  return OffsetChange{0, cctz::civil_second(year, month, day, 12, 0, 0), hours * 3600};
}

struct SelectCase {
  const char* name;
  std::vector<OffsetChange> changes;  // from a first offset of 1 hour
  std::optional<int64_t> since;
  size_t room;
  int32_t first;  // hours
  std::vector<std::pair<cctz::civil_day, int32_t>> kept;
  size_t dropped;
  cctz::civil_day exactFrom;
  friend void PrintTo(const SelectCase& c, std::ostream* os) { *os << c.name; }
};

class SelectEntriesTest : public testing::TestWithParam<SelectCase> {};

TEST_P(SelectEntriesTest, KeepsWhatTheRecordHolds) {
  const SelectCase& c = GetParam();
  // The history starts at 3600 seconds, the 1 hour that the cases take as given.
  OffsetHistory history{3600, c.changes};
  ZoneEntries entries = SelectEntries(history, c.since, c.room);
  EXPECT_EQ(entries.first, c.first * 3600);
  std::vector<std::pair<cctz::civil_day, int32_t>> kept;
  for (const DatedOffset& change : entries.changes) kept.emplace_back(change.date, change.offset / 3600);
  EXPECT_EQ(kept, c.kept);
  EXPECT_EQ(entries.dropped, c.dropped);
  // exactFrom has a meaning only when changes were dropped; the other cases fill it with a default
  // day.
  if (c.dropped > 0) {
    EXPECT_EQ(entries.exactFrom, c.exactFrom);
  }
}

using Day = cctz::civil_day;

// Room for 19 changes is more than these lists need, so only the last two cases test the limit.
// TheLatestThatFit drops the changes of 1950 and 1951 and starts with the 3 hours in force from 1
// January 1951. ExactlyFull has as many changes as room and must lose none.
// SinceAfterTheLastChange leaves no dated change, only the 2 hours reached in 1950.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectEntriesTest,
    testing::Values(
        SelectCase{"AllFit", {On(1950, 1, 1, 2), On(1960, 1, 1, 3)}, std::nullopt, 19, 1,
                   {{Day(1950, 1, 1), 2}, {Day(1960, 1, 1), 3}}, 0, Day()},
        SelectCase{"TwoOnOneDateBecomeTheLast", {On(1950, 1, 1, 2), On(1950, 1, 1, 3)}, std::nullopt, 19, 1,
                   {{Day(1950, 1, 1), 3}}, 0, Day()},
        SelectCase{"ThereAndBackOnOneDateIsNone", {On(1950, 1, 1, 2), On(1950, 1, 1, 1), On(1960, 1, 1, 4)},
                   std::nullopt, 19, 1, {{Day(1960, 1, 1), 4}}, 0, Day()},
        SelectCase{"SinceStartsWithTheOffsetThenInForce",
                   {On(1950, 1, 1, 2), On(1960, 1, 1, 3), On(1970, 6, 1, 4)}, 1960, 19, 2,
                   {{Day(1960, 1, 1), 3}, {Day(1970, 6, 1), 4}}, 0, Day()},
        SelectCase{"SinceAfterTheLastChange", {On(1950, 1, 1, 2)}, 1990, 19, 2, {}, 0, Day()},
        SelectCase{"TheLatestThatFit",
                   {On(1950, 1, 1, 2), On(1951, 1, 1, 3), On(1952, 1, 1, 4), On(1953, 1, 1, 5)}, std::nullopt,
                   2, 3, {{Day(1952, 1, 1), 4}, {Day(1953, 1, 1), 5}}, 2, Day(1951, 1, 1)},
        SelectCase{"ExactlyFull", {On(1950, 1, 1, 2), On(1951, 1, 1, 3)}, std::nullopt, 2, 1,
                   {{Day(1950, 1, 1), 2}, {Day(1951, 1, 1), 3}}, 0, Day()}),
    [](const testing::TestParamInfo<SelectCase>& param) { return std::string(param.param.name); });

// A link is dated by its own compiled file, though its history is worked
// out once with its target's where the two files are the same.
TEST(ZonesTable, DatesALinkByItsOwnFile) {
  testkit::TempDir dir;
  const std::string db = dir.Path("db");
  testkit::MakeDatabase(db,
                        "Z T/Base 0 - GMT 2000 Ja 1 0u\n3 - EAT\nZ T/West -5 - EST\nL T/Base T/Same\nL T/Base T/Own\n");
  // A database put together by hand: the second link's file is another
  // zone's, whose clock reads 19:00 on 31 December 1999 at the change. (zic
  // may have made the link a hard link of its target's file.)
  std::filesystem::remove(db + "/T/Own");
  testkit::WriteFile(db + "/T/Own", testkit::ReadFile(db + "/T/West"));
  setenv("TZDIR", db.c_str(), 1);
  std::vector<std::string> notes;
  std::string table = ZonesTable(Database::Open(), {{"T/Base", "T/Same", "T/Own"}, RecordKind::Tmz, {}, "zones"}, notes);
  testkit::UseDatabase(testkit::Db::Private);
  EXPECT_NE(table.find("\r\n#1 T/Base\r\n0\r\n01.01.2000\r\n3\r\n\r\n#2 T/Same (a link to T/Base)\r\n0\r\n"
                       "01.01.2000\r\n3\r\n\r\n#3 T/Own (a link to T/Base)\r\n0\r\n31.12.1999\r\n3\r\n"),
            std::string::npos)
      << table;
}

// A zone's compiled files are walked for a negative saving only where the
// source's rules can give one: every zone with one is such a zone.
TEST(NegativeSavings, AreOnlyWhereTheSourceCanGiveThem) {
  std::vector<testkit::Db> databases = {testkit::Db::Private};
  if (access("/usr/share/zoneinfo/tzdata.zi", R_OK) == 0) databases.push_back(testkit::Db::System);
  for (testkit::Db which : databases) {
    testkit::UseDatabase(which);
    Database db = Database::Open();
    size_t negative = 0;
    for (const auto& [name, zone] : db.Source().zones) {
      SCOPED_TRACE(name);
      std::optional<int64_t> from = FirstNegativeSaving(db.CompiledZone(name), StandardOffsetHistory(zone, db.CompiledZone(name)));
      if (!from) continue;
      ++negative;
      EXPECT_TRUE(zone.negativeSave);
    }
    // Popr/Negative, or Europe/Dublin and others.
    EXPECT_GT(negative, 0u);
  }
}

}  // namespace
}  // namespace popr::tzdb
