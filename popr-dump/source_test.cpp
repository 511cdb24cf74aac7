// The tables of --source, written from a record's facts: a line that the
// table writer refuses leaves nothing of its file's table, and names where
// it stood, since the lines after it would give other entries than the
// records hold. Here the facts are made to let through what the writer
// refuses, as a fault of the checks before it would.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "popr-dump/record_checks.h"
#include "popr-dump/writers.h"
#include "tests/support/cases.h"
#include "tests/support/temp_dir.h"

namespace popr::dump {
namespace {

constexpr Date Apr1981 = 44695, Oct1981 = 44878;
constexpr Date Jan2007 = 54101, Mar2007 = 54184, Oct2007 = 54401;

// A zone of three entries; the facts of entry 2 say nothing is wrong with
// it whatever its day.
ZoneFacts ZoneWithEntry2On(Date day) {
  TznZone zone;
  for (int k = 1; k <= TznZone::Entries; ++k) zone.At(k) = {MaxDate, 0};
  zone.At(1) = {MinDate, 3};
  zone.At(2) = {day, 4};
  zone.At(3) = {Oct1981, 3};
  ZoneFacts facts = CheckZone(zone, 1);
  facts.problems.clear();
  facts.entry[1].problem.clear();
  return facts;
}

YearFacts YearAt(Time into) {
  YearFacts facts = CheckYear(YearRecord{Jan2007, 1, {Mar2007, into}, 1, {Oct2007, 10800}, 1}, 2, false, false);
  facts.problems.clear();
  return facts;
}

struct RefusalCase : testkit::Case {
  RecordKind kind;
  ZoneFacts zone;  // for a zone file
  YearFacts year;  // for a summer file
  bool whole;      // the file was read to its end
  std::string table;
  std::string refused;
};

class Refusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, LeaveTheTableWholeOrNotAtAll) {
  const RefusalCase& c = GetParam();
  testkit::TempDir dir;
  std::string path = dir.Write("out", "");
  int fd = open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  std::string refused, next;
  {
    cli::OutputStream out(fd);
    std::unique_ptr<Writer> source = MakeSource(out);
    FileInfo file{"f", c.kind, 0};
    source->BeginFile(file);
    if (c.kind == RecordKind::Som) {
      source->Year(c.year);
    } else {
      source->Zone(c.zone, nullptr);
    }
    refused = source->EndFile(file, 1, c.whole);
    // The next file is written as if it came first.
    FileInfo other{"g", RecordKind::Tzn, 0};
    source->BeginFile(other);
    source->Zone(ZoneWithEntry2On(Apr1981), nullptr);
    next = source->EndFile(other, 1, true);
    ASSERT_TRUE(out.Flush());
  }
  close(fd);
  EXPECT_EQ(refused, c.refused);
  EXPECT_EQ(next, "");
  EXPECT_EQ(dir.Read("out"), c.table + "TZN\r\n; decompiled from g\r\n\r\n#1\r\n3\r\n01.04.1981\r\n4\r\n01.10.1981\r\n3\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refusals,
    testing::Values(
        RefusalCase{{"Written"}, RecordKind::Tzn, ZoneWithEntry2On(Apr1981), {}, true,
                    "TZN\r\n; decompiled from f\r\n\r\n#1\r\n3\r\n01.04.1981\r\n4\r\n01.10.1981\r\n3\r\n\r\n", ""},
        RefusalCase{{"DateLineRefused"}, RecordKind::Tzn, ZoneWithEntry2On(800000), {}, true, "",
                    "record 1, entry 2: cannot write the table: day 800000 is outside the calendar (-2399270 to "
                    "782028)"},
        RefusalCase{{"SwitchLineRefused"}, RecordKind::Som, {}, YearAt(7201), true, "",
                    "record 2: cannot write the table: 7201 seconds is not a whole minute"},
        RefusalCase{{"ReadingFailed"}, RecordKind::Tzn, ZoneWithEntry2On(Apr1981), {}, false, "", ""}),
    testkit::CaseName());

}  // namespace
}  // namespace popr::dump
