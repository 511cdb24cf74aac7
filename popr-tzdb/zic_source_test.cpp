// The reader of tzdata.zi: time fields, zone and continuation lines with
// every form of UNTIL, links, whether a zone's rules can save negative, and
// the lines zic would refuse.

#include "popr-tzdb/zic_source.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/cases.h"

namespace popr::tzdb {
namespace {

// Names a parameterised test after its row's name field in place of a running index. gtest takes
// letters, digits and underscores there and wants the names of a suite distinct, so a new row
// needs an unused name of that form.
template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

// A suffix of 0 stands for no letter after the field. Where ok is false, seconds and suffix are
// fillers the test does not read.
struct ClockTimeCase {
  const char* name;
  const char* text;
  bool ok;
  int64_t seconds;
  char suffix;
  // gtest finds this by argument-dependent lookup and shows the row's name; without it the struct
  // would be printed as raw bytes.
  friend void PrintTo(const ClockTimeCase& c, std::ostream* os) { *os << c.name; }
};

class ClockTimes : public testing::TestWithParam<ClockTimeCase> {};

TEST_P(ClockTimes, ReadAsZicReadsThem) {
  const ClockTimeCase& c = GetParam();
  // Both outputs start with values no row expects, so a parse that returns true without setting
  // them fails below.
  int64_t seconds = -12345;
  char suffix = '?';
  ASSERT_EQ(ParseClockTime(c.text, seconds, suffix), c.ok) << c.text;
  if (!c.ok) return;
  EXPECT_EQ(seconds, c.seconds);
  EXPECT_EQ(suffix, c.suffix);
}

// In -0:25:21 the sign covers the whole field though the hours are 0: -(25 * 60 + 21) = -1521. The
// rows around 00:19:32 pin the rounding: 1172.5 and 1173.5 are ties and go to the even 1172 and
// 1174, while .13 and .51 go to the nearer second. 100001 is one hour over the limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClockTimes,
    testing::Values(ClockTimeCase{"Hours", "2", true, 7200, 0}, ClockTimeCase{"HoursMinutes", "2:30", true, 9000, 0},
                    ClockTimeCase{"HoursMinutesSeconds", "01:28:14", true, 5294, 0},
                    ClockTimeCase{"Negative", "-0:25:21", true, -1521, 0},
                    ClockTimeCase{"Dash", "-", true, 0, 0}, ClockTimeCase{"PastADay", "260:00", true, 936000, 0},
                    ClockTimeCase{"FractionDown", "00:19:32.13", true, 1172, 0},
                    ClockTimeCase{"FractionUp", "00:19:32.51", true, 1173, 0},
                    ClockTimeCase{"HalfToEvenDown", "00:19:32.5", true, 1172, 0},
                    ClockTimeCase{"HalfToEvenUp", "00:19:33.50", true, 1174, 0},
                    ClockTimeCase{"StandardSuffix", "2:00s", true, 7200, 's'},
                    ClockTimeCase{"UniversalSuffix", "1u", true, 3600, 'u'},
                    ClockTimeCase{"Empty", "", false, 0, 0}, ClockTimeCase{"MinutesPast59", "2:60", false, 0, 0},
                    ClockTimeCase{"SecondsPast59", "2:00:60", false, 0, 0},
                    ClockTimeCase{"FourParts", "1:2:3:4", false, 0, 0},
                    ClockTimeCase{"FractionOfHours", "2.5", false, 0, 0},
                    ClockTimeCase{"EmptyPart", "2::00", false, 0, 0},
                    ClockTimeCase{"Letters", "ab", false, 0, 0},
                    ClockTimeCase{"TooManyHours", "100001", false, 0, 0}),
    CaseName<ClockTimeCase>);

TEST(ZicSource, ReadsZoneLinesContinuationsAndLinks) {
  const char* text =
      "# version 2099z\n"
      "# a comment\n"
      "R X 1970 ma - Mar lastSu 2 1 S\n"
      "Z Area/One 2:30:17 - LMT 1880\n"
      "  2 X EE%sT 1919 Jul 1 0u   # a trailing comment\n"
      "\t3 - \"M #K\" 1991 Mar 31 2s\n"
      "4 - MSK 2014 O lastSu 2\n"
      "5 - %z 2015 Ja Su>=30 1:30\n"
      "6 - %z 2016 F Sa<=1\n"
      "7 - %z 2017 May\n"
      "8 - %z\n"
      "Zone Area/Two -1 - %z\n"
      "L Area/One Area/Alias\n"
      "Link Area/Alias Area/Alias2\n";
  ZicSource source;
  std::string error;
  ASSERT_TRUE(ParseZicSource(text, source, error)) << error;
  EXPECT_EQ(source.version, "2099z");
  ASSERT_EQ(source.zones.size(), 2u);
  const Zone& one = source.zones.at("Area/One");
  ASSERT_EQ(one.lines.size(), 8u);
  struct Expected {
    int line;
    int32_t offset;
    bool hasUntil;
    cctz::civil_second until;
    Clock clock;
  };
  // A missing month or day counts as January or the 1st, and a missing time as midnight on the
  // wall clock: 1880 alone ends at 1 January 1880, 00:00. The first offset is 2 * 3600 + 30 * 60 +
  // 17 = 9017.
  const Expected expected[] = {
      {4, 9017, true, cctz::civil_second(1880, 1, 1, 0, 0, 0), Clock::Wall},
      {5, 7200, true, cctz::civil_second(1919, 7, 1, 0, 0, 0), Clock::Universal},
      {6, 10800, true, cctz::civil_second(1991, 3, 31, 2, 0, 0), Clock::Standard},
      {7, 14400, true, cctz::civil_second(2014, 10, 26, 2, 0, 0), Clock::Wall},
      // The first Sunday from 30 January 2015 is 1 February.
      {8, 18000, true, cctz::civil_second(2015, 2, 1, 1, 30, 0), Clock::Wall},
      // The last Saturday up to 1 February 2016 is 30 January.
      {9, 21600, true, cctz::civil_second(2016, 1, 30, 0, 0, 0), Clock::Wall},
      {10, 25200, true, cctz::civil_second(2017, 5, 1, 0, 0, 0), Clock::Wall},
      {11, 28800, false, cctz::civil_second(), Clock::Wall},
  };
  // The assertion on 8 lines above keeps k inside expected, which has as many rows.
  for (size_t k = 0; k < one.lines.size(); ++k) {
    const ZoneLine& line = one.lines[k];
    EXPECT_EQ(line.lineNumber, expected[k].line) << k;
    EXPECT_EQ(line.standardOffset, expected[k].offset) << k;
    EXPECT_EQ(line.hasUntil, expected[k].hasUntil) << k;
    if (line.hasUntil) {
      EXPECT_EQ(line.until, expected[k].until) << k;
      EXPECT_EQ(line.untilClock, expected[k].clock) << k;
    }
  }
  EXPECT_EQ(source.zones.at("Area/Two").lines.at(0).standardOffset, -3600);
  // Two links are followed, Area/Alias2 to Area/Alias to Area/One. Addresses are compared, so the
  // result must be the zone in the map itself, not a copy.
  EXPECT_EQ(source.Find("Area/Alias2"), &one);
  EXPECT_EQ(source.Find("Area/Two"), &source.zones.at("Area/Two"));
  EXPECT_EQ(source.Find("Area/Three"), nullptr);
  EXPECT_EQ(source.Names(), (std::vector<std::string>{"Area/Alias", "Area/Alias2", "Area/One", "Area/Two"}));
}

// A time outside the day carries into its neighbour: 25:00 on 31 December 2000 is 01:00 on 1
// January 2001, and -1:00 on 1 March 2001 is 23:00 on 28 February, as 2001 is no leap year.
TEST(ZicSource, TimesOfDayPastMidnightAndBeforeIt) {
  ZicSource source;
  std::string error;
  ASSERT_TRUE(ParseZicSource("Z A 0 - X 2000 D 31 25:00\n1 - X 2001 Mar 1 -1:00\n2 - X\n", source, error))
      << error;
  const Zone& zone = source.zones.at("A");
  EXPECT_EQ(zone.lines[0].until, cctz::civil_second(2001, 1, 1, 1, 0, 0));
  EXPECT_EQ(zone.lines[1].until, cctz::civil_second(2001, 2, 28, 23, 0, 0));
}

// A points to B and B to A. The lines themselves are accepted; it is Find that has to end with
// null instead of going round.
TEST(ZicSource, ALinkLoopFindsNoZone) {
  ZicSource source;
  std::string error;
  ASSERT_TRUE(ParseZicSource("L B A\nL A B\n", source, error)) << error;
  EXPECT_EQ(source.Find("A"), nullptr);
}

// The name sits in the base testkit::Case, hence the inner braces in the rows below.
struct NegativeSaveCase : testkit::Case {
  const char* text;  // of a zone A
  bool negative;
};

class NegativeSaves : public testing::TestWithParam<NegativeSaveCase> {};

TEST_P(NegativeSaves, AreSeenInTheRulesOfEveryLine) {
  ZicSource source;
  std::string error;
  ASSERT_TRUE(ParseZicSource(GetParam().text, source, error)) << error;
  EXPECT_EQ(source.zones.at("A").negativeSave, GetParam().negative);
}

// RulesAfterTheZone shows that the answer cannot be settled while a zone line is read, since its
// rules may come later in the text. A SAVE that is no time and a name without rules count as
// negative to be cautious: true makes ZonesTable search the compiled file for a negative saving,
// while false skips that search.
INSTANTIATE_TEST_SUITE_P(
    Cases, NegativeSaves,
    testing::Values(
        NegativeSaveCase{{"NoRules"}, "Z A 1 - X\n", false},
        NegativeSaveCase{{"PositiveSaves"}, "R P 1990 ma - Mar lastSu 2 1 S\nR P 1990 ma - O lastSu 3 0 -\nZ A 1 P X\n",
                         false},
        NegativeSaveCase{{"PositiveAmount"}, "Z A 1 1:00 X\n", false},
        NegativeSaveCase{{"NegativeSaveOfAnotherName"},
                         "R N 1971 o - O 31 2u -1 -\nR P 1990 ma - Mar lastSu 2 1 S\nZ A 1 P X\n", false},
        NegativeSaveCase{{"NegativeSave"}, "R N 1971 o - O 31 2u -1 -\nR N 1972 ma - Mar lastSu 1u 0 -\nZ A 1 N X\n",
                         true},
        NegativeSaveCase{{"RulesAfterTheZone"}, "Z A 1 N X\nR N 1971 o - O 31 2u -1 -\n", true},
        NegativeSaveCase{{"NegativeAmountOnAContinuation"}, "Z A 0 - X 1946\n1 -1 GMT 1947\n1 - X\n", true},
        NegativeSaveCase{{"SaveThatIsNoTime"}, "R N 1971 o - O 31 2u x -\nZ A 1 N X\n", true},
        NegativeSaveCase{{"NameWithoutRules"}, "Z A 1 Q X\n", true}),
    testkit::CaseName());

// The text is a string_view because the NulByte row has a NUL inside it, where a C string would
// end.
struct BadSourceCase {
  const char* name;
  std::string_view text;
  const char* error;
  friend void PrintTo(const BadSourceCase& c, std::ostream* os) { *os << c.name; }
};

class BadSources : public testing::TestWithParam<BadSourceCase> {};

TEST_P(BadSources, AreRefusedWithTheLine) {
  const BadSourceCase& c = GetParam();
  ZicSource source;
  // The version starts filled to show that a failed read clears what the source held before.
  source.version = "left over";
  std::string error;
  EXPECT_FALSE(ParseZicSource(c.text, source, error));
  EXPECT_EQ(error, c.error);
  EXPECT_TRUE(source.zones.empty() && source.links.empty() && source.version.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadSources,
    testing::Values(
        BadSourceCase{"UnknownKeyword", "# c\nX A 0 - X\n", "line 2: \"X\" does not begin a rule, zone or link line"},
        BadSourceCase{"AmbiguousMonth", "Z A 0 - X 1990 Ma\n0 - X\n", "line 1: \"Ma\" is not a month"},
        BadSourceCase{"AmbiguousWeekday", "Z A 0 - X 1990 Mar lastS\n0 - X\n",
                      "line 1: \"lastS\" is not a day of the month"},
        BadSourceCase{"DayPastTheMonth", "Z A 0 - X 1990 Ap 31\n0 - X\n",
                      "line 1: \"31\" is not a day of the month"},
        BadSourceCase{"RelationWithoutEquals", "Z A 0 - X 1990 Ap Su>8\n0 - X\n",
                      "line 1: \"Su>8\" is not a day of the month"},
        BadSourceCase{"BadTimeOfDay", "Z A 0 - X 1990 Ap 1 2x\n0 - X\n", "line 1: \"2x\" is not a time of day"},
        BadSourceCase{"BadStandardOffset", "Z A 1:00s - X\n", "line 1: \"1:00s\" is not a standard offset"},
        BadSourceCase{"BadYear", "Z A 0 - X 19x0\n0 - X\n",
                      "line 1: \"19x0\" is not a year from -999999 to 999999"},
        BadSourceCase{"YearOutOfRange", "Z A 0 - X 1000000\n0 - X\n",
                      "line 1: \"1000000\" is not a year from -999999 to 999999"},
        BadSourceCase{"TooFewFields", "Z A 0 -\n", "line 1: a zone line needs a standard offset, rules and a format"},
        BadSourceCase{"TooManyFields", "Z A 0 - X 1990 Ap 1 2 extra\n",
                      "line 1: a zone line has at most four fields of UNTIL"},
        BadSourceCase{"NoName", "Z\n", "line 1: a zone line needs a name"},
        BadSourceCase{"ContinuationMissing", "Z A 0 - X 1990\n# nothing follows\n",
                      "line 3: zone A ends with an UNTIL but no line follows it"},
        BadSourceCase{"ZoneTwice", "Z A 0 - X\nZ A 1 - X\n", "line 2: \"A\" is named twice"},
        BadSourceCase{"LinkOverZone", "Z A 0 - X\nL A A\n", "line 2: \"A\" is named twice"},
        BadSourceCase{"LinkFields", "L A\n", "line 1: a link line has a target and a name"},
        BadSourceCase{"QuoteOpen", "Z \"A 0 - X\n", "line 1: a quote is not closed"},
        BadSourceCase{"NulByte", std::string_view("Z A 0 - X\0\n", 11), "line 1: the line holds a NUL byte"}),
    CaseName<BadSourceCase>);

}  // namespace
}  // namespace popr::tzdb
