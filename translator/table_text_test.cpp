/*
 * Checks that each field writer gives the exact text expected for a value, or refuses it with a
 * reason, and that TableText adds a full line or nothing. Dates, years and times run as
 * parameterized tests: a table of cases feeds a fixture, and a null expected text switches the
 * test body from comparing the text to looking for a fragment of the reason. Value, format and
 * ready-made date lines go through a table of small functions, each run on a fresh TableText. The
 * last test covers CalendarDateText by itself, which writes days that the table writers refuse.
 */
#include "translator/table_text.h"

#include "calendar/date_text.h"
#include "tests/support/cases.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <ostream>

namespace popr {
namespace {

// Day numbers worked out by the Julian (to 4 October 1582) and Gregorian
// day counts, not by the calendar code.
constexpr Date Jan1Minus999 = -1043827;
// One day before Jan1Minus999, so the two constants straddle the limit of what a four-character
// year can hold.
constexpr Date Dec31Minus1000 = -1043828;
// Year 1 starts at -678577, 366 days later: year 0 counts as a leap year here.
constexpr Date Jan1Year0 = -678943;
constexpr Date Feb29Julian1500 = -131009;  // no valid date gives it

// One day and the outcome expected from both date writers. zoneLine and switchField must be null
// together, since the test looks at zoneLine alone to choose its branch.
struct DateCase {
  const char* name;
  Date day;
  const char* zoneLine;     // null when none gives the day
  const char* switchField;  // likewise
  const char* why;          // part of the reason when none does
};
// GoogleTest finds this overload through the argument's namespace and uses it to show a failing
// parameter by name rather than as raw bytes.
void PrintTo(const DateCase& c, std::ostream* os) { *os << c.name; }

class ZoneAndSwitchDates : public ::testing::TestWithParam<DateCase> {};

TEST_P(ZoneAndSwitchDates, GiveTheDayOrSayWhyNot) {
  const DateCase& c = GetParam();
  FieldText line = ZoneDateText(c.day);
  FieldText field = SwitchDateText(c.day);
  if (c.zoneLine != nullptr) {
    EXPECT_TRUE(line.ok) << line.why;
    EXPECT_EQ(line.text, c.zoneLine);
    EXPECT_TRUE(field.ok) << field.why;
    EXPECT_EQ(field.text, c.switchField);
  } else {
    // Both writers must refuse the day, but the wording is compared for the zone line's reason
    // alone.
    EXPECT_FALSE(line.ok) << line.text;
    EXPECT_FALSE(field.ok) << field.text;
    EXPECT_NE(line.why.find(c.why), std::string::npos) << line.why;
  }
}

// The cases sit on both sides of each boundary. Days -100841 and -100840 are neighbours although
// their dates jump from 04.10.1582 to 15.10.1582. For the bad date the switch field has two
// trailing spaces, which fill its ten columns, while the zone line has none.
const DateCase dateCases[] = {
    {"Day1980", 44239, "01.01.1980", "01.01.1980", ""},
    {"Latest", MaxDate, "31.12.3999", "31.12.3999", ""},
    {"BadDate", BadDate, "bad date", "bad date  ", ""},
    {"MjdZero", 0, "17.11.1858", "17.11.1858", ""},
    {"JulianOverlapStart", -100850, "25.09.1582", "25.09.1582", ""},
    {"JulianLastDay", -100841, "04.10.1582", "04.10.1582", ""},
    {"GregorianFirstDay", -100840, "15.10.1582", "15.10.1582", ""},
    {"Year1", -678577, "01.01.0001", "01.01.0001", ""},
    {"EarliestWritableYear", Jan1Minus999, "01.01.-999", "01.01.-999", ""},
    {"YearMinus1000", Dec31Minus1000, nullptr, nullptr, "31.12.-1000, a year that no four-character"},
    {"YearZero", Jan1Year0, nullptr, nullptr, "a year field of 0 reads as the current year"},
    {"Earliest", MinDate, nullptr, nullptr, "01.01.-4710"},
    {"JulianFeb29Of1500", Feb29Julian1500, nullptr, nullptr, "no date of the calendar"},
    {"AfterLatest", MaxDate + 1, nullptr, nullptr, "outside the calendar"},
    {"BeforeEarliest", MinDate - 1, nullptr, nullptr, "outside the calendar"},
    {"Huge", INT32_MAX, nullptr, nullptr, "outside the calendar"},
};
INSTANTIATE_TEST_SUITE_P(Days, ZoneAndSwitchDates, ::testing::ValuesIn(dateCases),
                         testkit::CaseName());

// popr-tzdb's dates are Gregorian: from the first day popr reads as such.
TEST(GregorianRange, StartsAtTheFirstDayOfTheGregorianCount) {
  EXPECT_EQ(ZoneDateText(-100840, DateRange::Gregorian).text, "15.10.1582");
  EXPECT_EQ(SwitchDateText(-100840, DateRange::Gregorian).text, "15.10.1582");
  // Day -100841 is writable under the default range, as the JulianLastDay case shows, so the
  // refusal here comes from the Gregorian range. Both writers must give the same full reason.
  for (FieldText before : {ZoneDateText(-100841, DateRange::Gregorian),
                           SwitchDateText(-100841, DateRange::Gregorian)}) {
    EXPECT_FALSE(before.ok) << before.text;
    EXPECT_EQ(before.why,
              "day -100841 is 04.10.1582, and popr reads the dates before 15.10.1582 in the Julian "
              "calendar");
  }
}

// One year start and either its line or, when line is null, a part of the reason for refusing it.
struct YearCase {
  const char* name;
  Date yearStart;
  const char* line;
  const char* why;
};
void PrintTo(const YearCase& c, std::ostream* os) { *os << c.name; }

class YearLines : public ::testing::TestWithParam<YearCase> {};

TEST_P(YearLines, GiveTheFirstOfJanuaryOrSayWhyNot) {
  const YearCase& c = GetParam();
  FieldText line = YearText(c.yearStart);
  if (c.line != nullptr) {
    EXPECT_TRUE(line.ok) << line.why;
    EXPECT_EQ(line.text, c.line);
  } else {
    EXPECT_FALSE(line.ok) << line.text;
    EXPECT_NE(line.why.find(c.why), std::string::npos) << line.why;
  }
}

// Day 54184 is 83 days after 54101, the start of 2007, hence 25.03.2007 and no year start. MinDate
// is a 1 January, so it is refused for the width of its year, -4710, and not for its day.
const YearCase yearCases[] = {
    {"Year2007", 54101, "2007", ""},
    {"Year1", -678577, "0001", ""},
    {"YearMinus999", Jan1Minus999, "-999", ""},
    {"BadYear", BadDate, "bad year", ""},
    {"NotAFirstOfJanuary", 54184, nullptr, "25.03.2007, not a 1 January"},
    {"YearZero", Jan1Year0, nullptr, "current year"},
    {"Earliest", MinDate, nullptr, "no four-character"},
    {"Latest", MaxDate, nullptr, "31.12.3999, not a 1 January"},
    {"OutsideTheCalendar", -5000000, nullptr, "outside the calendar"},
};
INSTANTIATE_TEST_SUITE_P(Years, YearLines, ::testing::ValuesIn(yearCases),
                         testkit::CaseName());

// A time in seconds since midnight, with its five-character field or, when field is null, a part
// of the reason.
struct TimeCase {
  const char* name;
  Time time;
  const char* field;
  const char* why;
};
void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.name; }

class TimeFields : public ::testing::TestWithParam<TimeCase> {};

TEST_P(TimeFields, GiveTheTimeOrSayWhyNot) {
  const TimeCase& c = GetParam();
  FieldText field = SwitchTimeText(c.time);
  if (c.field != nullptr) {
    EXPECT_TRUE(field.ok) << field.why;
    EXPECT_EQ(field.text, c.field);
  } else {
    EXPECT_FALSE(field.ok) << field.text;
    EXPECT_NE(field.why.find(c.why), std::string::npos) << field.why;
  }
}

// 86340 is 23 * 3600 + 59 * 60, the last whole minute. 86400 and -60 are whole minutes too, but
// lie outside the day, so they get the other reason; 86400 is not turned into "24:00", which
// stands for BadTime.
const TimeCase timeCases[] = {
    {"Midnight", 0, "00:00", ""},
    {"TwoOClock", 7200, "02:00", ""},
    {"LastMinute", 86340, "23:59", ""},
    {"BadTime", BadTime, "24:00", ""},
    {"Seconds", 90, nullptr, "not a whole minute"},
    {"LatestTime", MaxTime, nullptr, "not a whole minute"},
    {"FullDay", 86400, nullptr, "not a time of day"},
    {"Negative", -60, nullptr, "not a time of day"},
};
INSTANTIATE_TEST_SUITE_P(Times, TimeFields, ::testing::ValuesIn(timeCases),
                         testkit::CaseName());

// Shortest means the fewest digits that still round to the same single: 1e-45 is enough for
// 2^-149, about 1.4e-45, because no other single is nearer. Negative zero must keep its sign, and
// the NaN is built from its bits.
TEST(TmzValueToken, FiniteValuesHaveTheShortestTokenOthersNone) {
  EXPECT_EQ(TmzValueText(5.5f).text, "5.5");
  EXPECT_EQ(TmzValueText(-0.0f).text, "-0");
  EXPECT_EQ(TmzValueText(0x1p-149f).text, "1e-45");
  EXPECT_EQ(TmzValueText(FLT_MAX).text, "3.4028235e+38");
  EXPECT_NE(TmzValueText(std::bit_cast<float>(0x7FC00000u)).why.find("NaN"), std::string::npos);
  EXPECT_NE(TmzValueText(-INFINITY).why.find("-infinity"), std::string::npos);
}

// The value lines and the format line as the compilers read them back: the
// text written, or none.
TEST(TableTextLines, ValuesAndFormatsThatTheCompilersStoreAsMeant) {
  // The lambdas capture nothing, so they convert to the plain function pointer in add.
  struct Row {
    const char* name;
    bool (*add)(TableText&);
    const char* text;  // null when the line is refused
  };
  // Whole values must fit a signed byte, hence the pairs 127 and 128, -128 and -129. A given token
  // need not be the shortest: "5.50" is kept as written because it reads back as 5.5, while "5.6"
  // gives another value.
  const Row rows[] = {
      {"WholeLowest", [](TableText& t) { return t.WholeValue(-128); }, "-128\r\n"},
      {"WholeHighest", [](TableText& t) { return t.WholeValue(127); }, "127\r\n"},
      {"WholeAboveTheByte", [](TableText& t) { return t.WholeValue(128); }, nullptr},
      {"WholeBelowTheByte", [](TableText& t) { return t.WholeValue(-129); }, nullptr},
      {"TmzHalf", [](TableText& t) { return t.TmzValue(5.5f); }, "5.5\r\n"},
      {"TmzNegativeZero", [](TableText& t) { return t.TmzValue(-0.0f); }, "-0\r\n"},
      {"TmzSmallestSubnormal", [](TableText& t) { return t.TmzValue(0x1p-149f); }, "1e-45\r\n"},
      {"TmzLargest", [](TableText& t) { return t.TmzValue(FLT_MAX); }, "3.4028235e+38\r\n"},
      {"TmzInfinity", [](TableText& t) { return t.TmzValue(INFINITY); }, nullptr},
      // A token or a date's text given by the caller is read back as any.
      {"TmzTokenGiven", [](TableText& t) { return t.TmzValue(5.5f, "5.50"); }, "5.50\r\n"},
      {"TmzTokenOfAnotherValue", [](TableText& t) { return t.TmzValue(5.5f, "5.6"); }, nullptr},
      {"TmzTokenOfNoValue", [](TableText& t) { return t.TmzValue(5.5f, "5,5"); }, nullptr},
      {"DateOfItsText", [](TableText& t) { return t.DateLine(44239, CalendarDateText(44239)); }, "01.01.1980\r\n"},
      {"DateOfAnotherDaysText", [](TableText& t) { return t.DateLine(44239, CalendarDateText(44240)); }, nullptr},
      {"FormatTmz", [](TableText& t) { return t.FormatLine(RecordKind::Tmz); }, "TMZ\r\n"},
      {"FormatTzn", [](TableText& t) { return t.FormatLine(RecordKind::Tzn); }, "TZN\r\n"},
      {"FormatOfSummerRecords", [](TableText& t) { return t.FormatLine(RecordKind::Som); }, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new table for each row, so that Text() holds this row's line alone and Why() has nothing
    // left from an earlier refusal.
    TableText table;
    EXPECT_EQ(row.add(table), row.text != nullptr) << table.Why();
    // A refused line must leave no partial text behind.
    EXPECT_EQ(table.Text(), row.text != nullptr ? row.text : "");
    EXPECT_EQ(table.Why().empty(), row.text != nullptr) << table.Why();
  }
}

// Unlike the table writers, this gives text for year 0 and for -4710. An empty view marks a day
// without a calendar date, such as one past MaxDate.
TEST(CalendarDateText, WritesDaysAsTheCalendarHasThem) {
  EXPECT_EQ(CalendarDateText(44239).View(), "01.01.1980");
  EXPECT_EQ(CalendarDateText(MinDate).View(), "01.01.-4710");
  EXPECT_EQ(CalendarDateText(Jan1Minus999).View(), "01.01.-999");
  EXPECT_EQ(CalendarDateText(Jan1Year0).View(), "01.01.0000");
  EXPECT_EQ(CalendarDateText(Feb29Julian1500).View(), "");
  EXPECT_EQ(CalendarDateText(MaxDate + 1).View(), "");
}

}  // namespace
}  // namespace popr
