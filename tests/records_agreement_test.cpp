// popr-dump and popr-diff on the same record files, in-process. A file that
// popr-dump says holds what popr cannot have made (status 1) is one that
// popr-diff refuses to compare (status 2), in popr-dump's words; popr-diff
// compares every other file. First records named by hand, then generated
// files whose generator knows which of their fields no table gives.

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "popr-diff/diff.h"
#include "popr-dump/dump.h"
#include "tests/support/capture.h"
#include "tests/support/cases.h"
#include "tests/support/records.h"
#include "tests/support/sanitized.h"
#include "tests/support/temp_dir.h"

namespace popr {
namespace {

using testkit::ClosingRecord;
using testkit::Earliest;
using testkit::Latest;
using testkit::OpeningRecord;
using testkit::SomRecord;
using testkit::TmzRecord;
using testkit::TznRecord;

// Fewer files where every run is slower (the sanitizers).
constexpr int FileCount = testkit::Sanitized ? 200 : 1500;

// Day numbers counted by hand from day 0, 17 November 1858, in the Julian
// calendar up to 4 October 1582.
constexpr int32_t Apr1981 = 44695;
constexpr int32_t Jan2007 = 54101, Mar2007 = 54184, Oct2007 = 54401;  // 1 January, 25 March, 28 October
constexpr int32_t Jan2010 = 55197;
constexpr int32_t Jan1Minus999 = -1043827, Dec31Minus1000 = -1043828;
constexpr int32_t Jan1Year0 = -678943, Jan1Year1 = -678577;
constexpr int32_t Oct4Of1582 = -100841, Oct15Of1582 = -100840;
constexpr int32_t Feb29Julian1500 = -131009;  // no valid date gives it

// The year 2007 of Europe/Berlin, as a table gives it.
const std::string Berlin2007 = SomRecord(Jan2007, 1, Mar2007, 7200, 1, Oct2007, 10800, 1);

// What a companion ran in-process says.
testkit::StreamsResult Dump(const std::string& file) { return testkit::RunCompanion(RunDump, "popr-dump", {file}); }
testkit::StreamsResult Diff(const std::string& old, const std::string& now) {
  return testkit::RunCompanion(RunDiff, "popr-diff", {old, now});
}

// An old file of the kind that popr can have made, to compare against.
std::string Made(const std::string& extension) {
  if (extension == "som") return OpeningRecord() + Berlin2007 + ClosingRecord();
  return extension == "tmz" ? TmzRecord({{Earliest, 3}}) : TznRecord({{Earliest, 3}});
}

struct UnmadeCase : testkit::Case {
  const char* extension;
  std::string bytes;
  std::string why;  // popr-dump's words, after the file's name
};

class Unmade : public testing::TestWithParam<UnmadeCase> {};

TEST_P(Unmade, IsFoundByPoprDumpAndRefusedByPoprDiff) {
  const UnmadeCase& c = GetParam();
  testkit::TempDir dir;
  std::string old = dir.Write(std::string("old.") + c.extension, Made(c.extension));
  std::string now = dir.Write(std::string("new.") + c.extension, c.bytes);
  testkit::StreamsResult dump = Dump(now);
  EXPECT_EQ(dump.status, 1);
  EXPECT_EQ(dump.err, "popr-dump: " + now + ": " + c.why + "\n");
  testkit::StreamsResult diff = Diff(old, now);
  EXPECT_EQ(diff.status, 2);
  EXPECT_EQ(diff.out, "");
  EXPECT_EQ(diff.err, "popr-diff: " + now + ": " + c.why + ": popr cannot have made it\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Unmade,
    testing::Values(
        UnmadeCase{{"EntryAtDay800000"}, "tzn", TznRecord({{Earliest, 3}, {800000, 4}}),
                   "record 1, entry 2, day: day 800000 is outside the calendar (-2399270 to 782028)"},
        UnmadeCase{{"DayInYearMinus4710"}, "tmz", TmzRecord({{Earliest, 3}, {Earliest + 40, 4}}),
                   "record 1, entry 2, day: day -2399230 is 10.02.-4710, a year that no four-character year field "
                   "gives"},
        UnmadeCase{{"SummerYearNotOnTheFirstOfJanuary"}, "som",
                   OpeningRecord() + SomRecord(Mar2007, 1, Mar2007, 7200, 1, Oct2007, 10800, 1) + ClosingRecord(),
                   "record 2, year: day 54184 is 25.03.2007, not a 1 January"},
        UnmadeCase{{"LastSundayFlagOf2"}, "som",
                   OpeningRecord() + SomRecord(Jan2007, 1, Mar2007, 7200, 2, Oct2007, 10800, 1) + ClosingRecord(),
                   "record 2, summer LASTSUNDAY flag: 2 is neither 0 nor 1"},
        // Against 02:00 this read "summer switch 25.03.2007 02:00 LASTSUNDAY
        // (was 25.03.2007 02:00 LASTSUNDAY)".
        UnmadeCase{{"SwitchOffTheWholeMinute"}, "som",
                   OpeningRecord() + SomRecord(Jan2007, 1, Mar2007, 7201, 1, Oct2007, 10800, 1) + ClosingRecord(),
                   "record 2, summer time: 7201 seconds is not a whole minute"},
        UnmadeCase{{"ValueNotANumber"}, "tmz", TmzRecord({{Earliest, std::bit_cast<float>(0x7FC00000u)}}),
                   "record 1, entry 1, value: NaN is not a number"},
        UnmadeCase{{"NotWholeRecords"}, "tzn", TznRecord({{Earliest, 3}}) + "xy",
                   "2 bytes after record 1: the size is not a whole number of 50-byte records"},
        UnmadeCase{{"SummerWithoutClosing"}, "som", OpeningRecord() + Berlin2007,
                   "record 2: a summer file ends with the closing record, not this one"},
        UnmadeCase{{"SummerWithoutRecords"}, "som", "",
                   "no records: a summer file holds its opening and closing records at least"}),
    testkit::CaseName());

// Record files of each kind, each field drawn from values that a table
// gives and, now and then, from values that none gives.
class Generator {
 public:
  explicit Generator(uint32_t seed) : random_(seed) {}
  int Below(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }
  bool Chance(int percent) { return Below(100) < percent; }

  // One of made, or now and then one of unmade, which marks the file.
  template <typename T>
  T Pick(const std::vector<T>& made, const std::vector<T>& unmade, int percent = 4) {
    if (Chance(percent)) {
      unmade_ = true;
      return unmade[static_cast<size_t>(Below(static_cast<int>(unmade.size())))];
    }
    return made[static_cast<size_t>(Below(static_cast<int>(made.size())))];
  }

  int32_t EntryDay() {
    return Pick<int32_t>({Apr1981, 0, -1, Latest, Jan1Minus999, Jan1Year1, Oct4Of1582, Oct15Of1582},
                         {800000, Earliest + 40, Earliest, Jan1Year0, Feb29Julian1500, Dec31Minus1000, Latest + 1,
                          INT32_MIN});
  }

  std::string Zones(bool tmz) {
    std::string bytes;
    for (int zones = Below(4); zones > 0; --zones) {
      int32_t first = Pick<int32_t>({Earliest}, {0, -1, Apr1981});
      if (tmz) {
        std::vector<testkit::TmzEntry> entries = {{first, TmzValue()}};
        for (int k = Below(20); k > 0; --k) entries.push_back({EntryDay(), TmzValue()});
        bytes += TmzRecord(entries);
      } else {
        std::vector<testkit::TznEntry> entries = {{first, static_cast<int8_t>(Below(256) - 128)}};
        for (int k = Below(10); k > 0; --k) entries.push_back({EntryDay(), static_cast<int8_t>(Below(256) - 128)});
        bytes += TznRecord(entries);
      }
    }
    return bytes + Leftover(tmz ? 160 : 50);
  }

  std::string Summer() {
    std::string bytes = Pick<std::string>({OpeningRecord()}, {""}, 8);
    for (int years = Below(4); years > 0; --years) {
      // A value other than 0 keeps a year from being taken as the opening or
      // the closing record.
      bytes += SomRecord(Pick<int32_t>({Jan2007, Jan2010, -1, Jan1Minus999, Jan1Year1},
                                       {Mar2007, Earliest, Jan1Year0, 800000}),
                         static_cast<int8_t>(1 + Below(127)), EntryDay(), SwitchTime(), Flag(), EntryDay(),
                         SwitchTime(), Flag());
    }
    bytes += Pick<std::string>({ClosingRecord()}, {""}, 8);
    return bytes + Leftover(23);
  }

  bool Unmade() const { return unmade_; }
  void Reset() { unmade_ = false; }

 private:
  float TmzValue() {
    return Pick<float>({3, 5.5f, -0.0f, 2.0166667f, 0x1p-149f, FLT_MAX},
                       {std::bit_cast<float>(0x7FC00000u), INFINITY, -INFINITY});
  }
  int32_t SwitchTime() { return Pick<int32_t>({0, 7200, 86340, -1}, {7201, 86399, 86400, -60}); }
  uint8_t Flag() { return Pick<uint8_t>({0, 1}, {2, 255}); }
  std::string Leftover(int size) {
    if (!Chance(5)) return "";
    unmade_ = true;
    return std::string(static_cast<size_t>(1 + Below(size - 1)), 'x');
  }

  std::mt19937 random_;
  bool unmade_ = false;
};

TEST(GeneratedFiles, PoprDiffRefusesWhatPoprDumpFinds) {
  testkit::TempDir dir;
  Generator g(20270101);
  int unmade = 0;
  for (int n = 0; n < FileCount && !HasFailure(); ++n) {
    const char* extension = n % 3 == 0 ? "tmz" : n % 3 == 1 ? "tzn" : "som";
    g.Reset();
    std::string bytes = n % 3 == 2 ? g.Summer() : g.Zones(n % 3 == 0);
    std::string old = dir.Write(std::string("old.") + extension, Made(extension));
    std::string now = dir.Write(std::string("new.") + extension, bytes);
    testkit::StreamsResult dump = Dump(now);
    testkit::StreamsResult diff = Diff(old, now);
    SCOPED_TRACE("file " + std::to_string(n) + "\n" + dump.err + dump.out);
    unmade += g.Unmade();
    EXPECT_EQ(dump.status, g.Unmade() ? 1 : 0);
    if (g.Unmade()) {
      std::string prefix = "popr-dump: " + now + ": ";
      ASSERT_EQ(dump.err.compare(0, prefix.size(), prefix), 0);
      std::string first = dump.err.substr(prefix.size(), dump.err.find('\n') - prefix.size());
      EXPECT_EQ(diff.status, 2);
      EXPECT_EQ(diff.out, "");
      EXPECT_EQ(diff.err, "popr-diff: " + now + ": " + first + ": popr cannot have made it\n");
    } else {
      EXPECT_EQ(dump.err, "");
      EXPECT_NE(diff.status, 2);
      EXPECT_EQ(diff.err, "");
    }
  }
  RecordProperty("unmade", unmade);
  EXPECT_GT(unmade, FileCount / 5);
  EXPECT_LT(unmade, FileCount * 4 / 5);
}

}  // namespace
}  // namespace popr
