// Dates and times as text: the days and moments tables hold, and what printf
// makes of the same numbers.

#include "calendar/date_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace popr {
namespace {

// Day numbers counted by hand from day 0, 17 November 1858.
constexpr Date Jan1980 = 44239;
constexpr Date Mar2010 = 55283;            // 28 March 2010
// The number between 28 February 1500 (-131010) and 1 March (-131008): the Julian count leaves
// room for a leap day there, but ValidDate refuses it, so DateToDMY fails and DayText falls back
// to the number.
constexpr Date Feb29Julian1500 = -131009;  // no valid date gives it

// BadDate is -1, which is also the number of 16.11.1858, so the three functions must differ on it:
// DayText writes the date, DateFieldText "bad date" and JsonDate null.
TEST(DayTexts, TellEveryDayAndTheBadDateApart) {
  struct Row {
    const char* name;
    Date day;
    const char* day_text;
    const char* field_text;
    const char* json;
  };
  // The null rows reach JsonDate's separate checks: MinDate, MaxDate and BadDate by value, year 0
  // by its "0000", and year -999 by the sign at index 6, since "01.01.-999" has ten characters
  // like an ordinary date.
  const Row rows[] = {
      {"Day1980", Jan1980, "01.01.1980", "01.01.1980", "\"01.01.1980\""},
      {"DayBeforeDayZero", BadDate, "16.11.1858", "bad date", "null"},
      {"DayZero", 0, "17.11.1858", "17.11.1858", "\"17.11.1858\""},
      {"Year1", -678577, "01.01.0001", "01.01.0001", "\"01.01.0001\""},
      {"YearZero", -678943, "01.01.0000", "01.01.0000", "null"},
      {"NegativeYear", -1043827, "01.01.-999", "01.01.-999", "null"},
      {"Earliest", MinDate, "01.01.-4710", "01.01.-4710", "null"},
      {"LastButOne", MaxDate - 1, "30.12.3999", "30.12.3999", "\"30.12.3999\""},
      {"Latest", MaxDate, "31.12.3999", "31.12.3999", "null"},
      {"NoDateOfTheCalendar", Feb29Julian1500, "day -131009", "day -131009", "null"},
      {"AfterTheCalendar", MaxDate + 1, "day 782029", "day 782029", "null"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(DayText(row.day), row.day_text);
    EXPECT_EQ(DateFieldText(row.day), row.field_text);
    EXPECT_EQ(JsonDate(row.day), row.json);
  }
}

TEST(DateTimeText, ShowsWhatTellsTwoMomentsApart) {
  struct Row {
    const char* name;
    DateTimeRec when;
    const char* text;
  };
  // The times sit at the edges of each branch: 7200 is a whole minute and drops its seconds, 86400
  // is one past MaxTime, and -2 is the nearest negative number that is not BadTime.
  const Row rows[] = {
      {"WholeMinute", {Mar2010, 7200}, "28.03.2010 02:00"},
      {"Midnight", {Mar2010, 0}, "28.03.2010 00:00"},
      {"OneSecondPast", {Mar2010, 7201}, "28.03.2010 02:00:01"},
      {"LastSecond", {Mar2010, MaxTime}, "28.03.2010 23:59:59"},
      {"BadTime", {Mar2010, BadTime}, "28.03.2010 bad time"},
      {"FullDay", {Mar2010, SecondsInDay}, "28.03.2010 86400 s"},
      {"BeforeMidnight", {Mar2010, -2}, "28.03.2010 -2 s"},
      {"BadDate", {BadDate, 10800}, "bad date 03:00"},
      {"NoDate", {MaxDate + 1, 10800}, "day 782029 03:00"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(DateTimeText(row.when), row.text);
  }
}

TEST(ClockText, GivesTheTimeOfDayOnly) {
  // 7290 is 2 * 3600 + 90, so 02:01:30; without seconds the text is cut, not rounded up to 02:02.
  EXPECT_EQ(ClockText(7290).View(), "02:01");
  EXPECT_EQ(ClockText(7290, true).View(), "02:01:30");
  EXPECT_EQ(ClockText(MaxTime, true).View(), "23:59:59");
  EXPECT_EQ(ClockText(SecondsInDay).View(), "");
  EXPECT_EQ(ClockText(BadTime).View(), "");
}

std::string Text(const DateString& s) { return std::string(s.View()); }

// A format with two conversions leaves c unused, which printf allows, so one helper serves dates
// and both forms of the time.
std::string Printed(const char* format, int a, int b, int c = 0) {
  char text[32];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

TEST(CalendarDateText, IsTheDateAsPrintfWritesIt) {
  EXPECT_EQ(Text(CalendarDateText(0)), "17.11.1858");
  EXPECT_EQ(Text(CalendarDateText(MinDate)), "01.01.-4710");
  EXPECT_EQ(Text(CalendarDateText(MaxDate)), "31.12.3999");
  EXPECT_EQ(Text(CalendarDateText(DMYtoDate(5, 6, 7))), "05.06.0007");
  // The width in "%04d" counts the sign, so -999 gets no padding zero.
  EXPECT_EQ(Text(CalendarDateText(DMYtoDate(1, 1, -999))), "01.01.-999");
  EXPECT_EQ(Text(CalendarDateText(MaxDate + 1)), "");
  EXPECT_EQ(Text(CalendarDateText(MinDate - 1)), "");
  // Every day of the years from 1 on, where the digits are put by hand, and
  // a sample of those before.
  for (Date day = MinDate; day <= MaxDate; day += day < DMYtoDate(1, 1, 1) ? 97 : 1) {
    int16_t d, m, y;
    // A day without a date expects empty text, as CalendarDateText returns when DateToDMY fails.
    std::string expected = DateToDMY(day, d, m, y) ? Printed("%02d.%02d.%04d", d, m, y) : "";
    if (Text(CalendarDateText(day)) != expected) {
      ADD_FAILURE() << day << ": " << Text(CalendarDateText(day)) << ", not " << expected;
      // Stops at the first mismatch, since one fault could repeat over a million days.
      return;
    }
  }
}

TEST(ClockText, IsTheTimeAsPrintfWritesIt) {
  EXPECT_EQ(Text(ClockText(0)), "00:00");
  EXPECT_EQ(Text(ClockText(MaxTime, true)), "23:59:59");
  EXPECT_EQ(Text(ClockText(MinTime - 1)), "");
  EXPECT_EQ(Text(ClockText(MaxTime + 1, true)), "");
  for (Time time = MinTime; time <= MaxTime; ++time) {
    // Minutes are taken by another route than in ClockText, which divides the rest of the hour:
    // 7290 / 60 % 60 and 7290 % 3600 / 60 both give 1.
    int hours = time / 3600, minutes = time / 60 % 60, seconds = time % 60;
    ASSERT_EQ(Text(ClockText(time)), Printed("%02d:%02d", hours, minutes)) << time;
    ASSERT_EQ(Text(ClockText(time, true)), Printed("%02d:%02d:%02d", hours, minutes, seconds)) << time;
  }
}

}  // namespace
}  // namespace popr
