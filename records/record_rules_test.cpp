/*
 * Runs the record rules on hand-made records and compares whole messages, so a change of wording
 * in record_rules.cpp shows up here. The zone and year cases are parameter tables: each gives a
 * record, has its problems collected and expects the text of Describe, or an empty string when the
 * record passes. The records are structs, with no encoding and no file between, and a year
 * record's place in its file is given by flags.
 */
#include "records/record_rules.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "tests/support/cases.h"

namespace popr {
namespace {

// Day numbers counted by hand from day 0, 17 November 1858, in the Julian
// calendar up to 4 October 1582.
constexpr Date Apr1981 = 44695;
// 25 March is 31 + 28 + 24 = 83 days after 1 January, 54101 + 83 = 54184; 28 October is 300 days
// after it, 54401.
constexpr Date Jan2007 = 54101, Mar2007 = 54184, Oct2007 = 54401;  // 1 January, 25 March, 28 October
// The earliest day with a year that fits its field; the day before, -1043828, is 31.12.-1000, one
// character too long.
constexpr Date Jan1Minus999 = -1043827;
constexpr Date Jan1Year0 = -678943;
// MinDate is 1 January -4710, so 40 days on, the 31 of January and 9 more, is 10 February.
constexpr Date Feb10Minus4710 = MinDate + 40;

template <typename Zone>
Zone ZoneOf(std::vector<typename Zone::Entry> entries) {
  Zone zone;
  // All entries start as the fill, so that UsedEntries does not count those a case leaves out. A
  // case must not give more than Zone::Entries entries, because the copy below writes as many as
  // it gets.
  for (int k = 1; k <= Zone::Entries; ++k) zone.At(k) = {MaxDate, 0};
  for (size_t k = 0; k < entries.size(); ++k) zone.entry[k] = entries[k];
  return zone;
}

struct ZoneCase : testkit::Case {
  bool tmz;
  std::vector<TmzEntry> entries;  // TZN values as whole numbers
  std::string problems;           // Describe of the record as record 3, or empty
};

class ZoneRules : public testing::TestWithParam<ZoneCase> {};

TEST_P(ZoneRules, FindWhatNoTableGives) {
  const ZoneCase& c = GetParam();
  std::vector<Problem> problems;
  if (c.tmz) {
    problems = ZoneProblems(ZoneOf<TmzZone>(c.entries));
  } else {
    std::vector<TznEntry> entries;
    // TZN cases share the TmzEntry list, so their values must be within -128 to 127 for this cast
    // to be defined.
    for (const TmzEntry& e : c.entries) entries.push_back({e.day, static_cast<int8_t>(e.correction)});
    problems = ZoneProblems(ZoneOf<TznZone>(entries));
  }
  EXPECT_EQ(problems.empty() ? "" : Describe(3, problems), c.problems);
}

const float NaN = std::bit_cast<float>(0x7FC00000u);

// The passing cases hold the edges: the bad date, -0.0, a latest date whose value is not 0 and
// which is therefore no fill, year -999 and both ends of the signed byte. In
// TwoInOneEntryAndOneMore entry 1 has a wrong day and an infinity, and entry 2 a day past the
// calendar: three problems, told as the first "and 2 more".
INSTANTIATE_TEST_SUITE_P(
    Cases, ZoneRules,
    testing::Values(
        ZoneCase{{"FromATable"}, true, {{MinDate, 3}, {Apr1981, 4}, {BadDate, -0.0f}, {MaxDate, 2.0166667f}}, ""},
        ZoneCase{{"EarliestWritableYear"}, false, {{MinDate, 3}, {Jan1Minus999, -128}, {0, 127}}, ""},
        ZoneCase{{"LastYearTooLongForItsField"}, false, {{MinDate, 3}, {Jan1Minus999 - 1, 4}},
                 "record 3, entry 2, day: day -1043828 is 31.12.-1000, a year that no four-character year field "
                 "gives"},
        // A latest date with 0 in the middle is a date line "31.12.3999".
        ZoneCase{{"FillBetweenEntries"}, false, {{MinDate, 3}, {MaxDate, 0}, {Apr1981, 4}}, ""},
        ZoneCase{{"EntryOneNotEarliest"}, false, {{0, 1}},
                 "record 3, entry 1, day: entry 1 holds the earliest date (-2399270), not day 0"},
        ZoneCase{{"DayBeyondTheCalendar"}, false, {{MinDate, 3}, {800000, 4}},
                 "record 3, entry 2, day: day 800000 is outside the calendar (-2399270 to 782028)"},
        ZoneCase{{"DayInYearMinus4710"}, true, {{MinDate, 1}, {Feb10Minus4710, 2}},
                 "record 3, entry 2, day: day -2399230 is 10.02.-4710, a year that no four-character year field "
                 "gives"},
        ZoneCase{{"DayOfYearZero"}, false, {{MinDate, 1}, {Jan1Year0, 2}},
                 "record 3, entry 2, day: day -678943 is 01.01.0000, and a year field of 0 reads as the current "
                 "year"},
        ZoneCase{{"JulianLeapDayThatDatesRefuse"}, false, {{MinDate, 1}, {-131009, 2}},
                 "record 3, entry 2, day: day -131009 is no date of the calendar (a Julian 29 February that dates "
                 "do not accept)"},
        ZoneCase{{"NaNValue"}, true, {{MinDate, 1}, {Apr1981, NaN}}, "record 3, entry 2, value: NaN is not a number"},
        ZoneCase{{"TwoInOneEntryAndOneMore"}, true, {{0, INFINITY}, {800000, 1}},
                 "record 3, entry 1, day: entry 1 holds the earliest date (-2399270), not day 0 (and 2 more in this "
                 "record)"}),
    testkit::CaseName());

// With a 1 January, a time such as 7200 (02:00) and a flag of 0 or 1, the record passes: the rest
// is a winter switch on 28 October at 10800 (03:00) with its flag set. A failing case can thus
// spoil one argument and expect one problem.
YearRecord Year(Date year, Time into, uint8_t keys, Time back = 10800, Date intoDay = Mar2007) {
  return YearRecord{year, 1, {intoDay, into}, keys, {Oct2007, back}, 1};
}

// first and last say where the record stands in its file; both are true for a file of one record.
struct YearCase : testkit::Case {
  YearRecord record;
  bool first, last;
  std::string problems;  // Describe of the record as record 2, or empty
};

class YearRules : public testing::TestWithParam<YearCase> {};

TEST_P(YearRules, FindWhatNoTableGives) {
  const YearCase& c = GetParam();
  std::vector<Problem> problems = YearProblems(c.record, c.first, c.last);
  EXPECT_EQ(problems.empty() ? "" : Describe(2, problems), c.problems);
}

// In OpeningAlone the record is taken as the opening one, and just the missing end is reported. In
// ClosingFirst it cannot be the closing record, being the first, so it is checked as a year
// record: the wrong start, three of its fields and the wrong end make five problems, the first
// "and 4 more".
INSTANTIATE_TEST_SUITE_P(
    Cases, YearRules,
    testing::Values(
        YearCase{{"FromATable"}, Year(Jan2007, 7200, 1), false, false, ""},
        YearCase{{"OpeningFirst"}, OpeningSentinel(), true, false, ""},
        YearCase{{"ClosingLast"}, ClosingSentinel(), false, true, ""},
        // A bad year line, a bad date and a bad time are what popr stores
        // for lines it cannot read.
        YearCase{{"BadFieldsOfATable"}, YearRecord{BadDate, -5, {BadDate, BadTime}, 0, {Jan2007, 0}, 0}, false,
                 false, ""},
        YearCase{{"YearNotOnTheFirstOfJanuary"}, Year(Mar2007, 7200, 1), false, false,
                 "record 2, year: day 54184 is 25.03.2007, not a 1 January"},
        YearCase{{"LastSundayFlagOf2"}, Year(Jan2007, 7200, 2), false, false,
                 "record 2, summer LASTSUNDAY flag: 2 is neither 0 nor 1"},
        YearCase{{"SwitchOffTheWholeMinute"}, Year(Jan2007, 7201, 1), false, false,
                 "record 2, summer time: 7201 seconds is not a whole minute"},
        YearCase{{"SwitchPastTheDay"}, Year(Jan2007, 7200, 1, SecondsInDay), false, false,
                 "record 2, winter time: 86400 seconds is not a time of day"},
        YearCase{{"SwitchDayBeyondTheCalendar"}, Year(Jan2007, 7200, 1, 10800, 800000), false, false,
                 "record 2, summer date: day 800000 is outside the calendar (-2399270 to 782028)"},
        YearCase{{"OpeningInTheMiddle"}, OpeningSentinel(), false, false,
                 "record 2, year: day -2399270 is 01.01.-4710, a year that no four-character year field gives (and "
                 "2 more in this record)"},
        YearCase{{"FirstNotOpening"}, Year(Jan2007, 7200, 1), true, false,
                 "record 2: a summer file starts with the opening record, not this one"},
        YearCase{{"LastNotClosing"}, Year(Jan2007, 7200, 1), false, true,
                 "record 2: a summer file ends with the closing record, not this one"},
        YearCase{{"OpeningAlone"}, OpeningSentinel(), true, true,
                 "record 2: a summer file ends with the closing record, not this one"},
        YearCase{{"ClosingFirst"}, ClosingSentinel(), true, true,
                 "record 2: a summer file starts with the opening record, not this one (and 4 more in this "
                 "record)"}),
    testkit::CaseName());

// 10 bytes after one 160-byte record stand for a file of 170 bytes. With 0 records there is no
// record to name, so the other wording is used.
TEST(FileRules, SayWhatTheSizeHolds) {
  EXPECT_EQ(WhyNotWholeRecords(10, 1, 160), "10 bytes after record 1: the size is not a whole number of 160-byte records");
  EXPECT_EQ(WhyNotWholeRecords(7, 0, 50), "7 bytes, less than one 50-byte record");
}

}  // namespace
}  // namespace popr
