// Day numbers and times of day. A Date is a Modified Julian Day number (day 0
// is 17 November 1858), Julian up to 4 October 1582 and Gregorian after; a
// Time is seconds since midnight. Both stand as they are in the record files.
#pragma once

#include <cstdint>

namespace popr {

using Date = int32_t;
using Time = int32_t;

struct DateTimeRec {
  Date D;
  Time T;
};

inline constexpr int16_t MinYear = -4710;
inline constexpr int16_t MaxYear = 3999;
inline constexpr Date MinDate = -2399270;  // 1 January -4710
inline constexpr Date MaxDate = 782028;    // 31 December 3999
inline constexpr Date Date1900 = 15020;
inline constexpr Date Date1980 = 44239;
inline constexpr Date BadDate = -1;
inline constexpr Time MinTime = 0;
inline constexpr Time MaxTime = 86399;
inline constexpr Time BadTime = -1;
inline constexpr int32_t SecondsInHour = 3600;
inline constexpr int32_t SecondsInMinute = 60;
inline constexpr int32_t SecondsInDay = 86400;

// The largest hour a time may have.
inline uint8_t MaxHours = 23;
// Calendar of DMYtoDate: 2 = Julian up to LastJulianDate and Gregorian
// after, 1 = Julian throughout, anything else = Gregorian throughout.
inline uint8_t OldSt = 2;

bool IsLeapYear(int16_t Year);
int16_t DaysInMonth(int16_t Month, int16_t Year);
bool ValidDate(int16_t Day, int16_t Month, int16_t Year);
// The day number of a valid date, BadDate otherwise.
Date DMYtoDate(int16_t Day, int16_t Month, int16_t Year);
// The day number of a date already known to be valid.
inline Date DayNumber(int16_t Day, int16_t Month, int16_t Year);
// The same by the calendar's formula itself, for any year.
Date DayNumberByFormula(int16_t Day, int16_t Month, int16_t Year);
// The valid date that DMYtoDate turns into date, by the same calendar: false
// when there is none (a number outside MinDate..MaxDate, or a Julian 29
// February that ValidDate refuses, such as that of 1500). The ten dates from
// 5 October 1582 on, which the Gregorian count puts onto the numbers of the
// Julian 25 September to 4 October, give those Julian dates back.
bool DateToDMY(Date date, int16_t& Day, int16_t& Month, int16_t& Year);
// (Hours modulo MaxHours + 1) * 3600 + Minutes * 60 + Seconds.
Time HMStoTime(uint8_t Hours, uint8_t Minutes, uint8_t Seconds);

// The day of the week of a day number, Sunday 0 to Saturday 6: day 0,
// 17 November 1858, was a Wednesday.
int Weekday(Date date);
// The last Sunday of the month of a day that DateToDMY gives a date for.
Date LastSundayOfMonth(Date date);
bool IsLastSundayOfMonth(Date date);

// A date by its day, month and year, as the calendar writes it.
struct DayMonthYear {
  int16_t day;
  int16_t month;
  int16_t year;
};

// The calendar change of the mixed calendar (OldSt 2): every date up to
// LastJulianDate is counted as Julian, every later one as Gregorian. The day
// after it, FirstGregorianDay, is 15 October 1582; the ten dates between,
// which dates accept all the same, fall on the numbers of the ten Julian
// days before them.
inline constexpr DayMonthYear LastJulianDate{4, 10, 1582};

namespace detail {

// The month term of the day number (30.6001 * (month + 1), January and
// February as months 13 and 14 of the year before), less the 365 days of
// that year for them.
constexpr int32_t MonthTerm(int month) {
  int32_t early = month <= 2 ? 1 : 0;
  return static_cast<int32_t>((static_cast<int64_t>(month + 12 * early + 1) * 306001) / 10000) -
         365 * early;
}
// The days of each month of a common year.
inline constexpr int8_t CommonYearDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// The same for every month of two digits, 0 for those that are none.
inline constexpr auto DigitMonthDays = [] {
  struct Table {
    uint8_t days[100] = {};
    constexpr uint8_t operator[](uint32_t month) const { return days[month]; }
  } table;
  for (int month = 1; month <= 12; ++month) table.days[month] = static_cast<uint8_t>(CommonYearDays[month]);
  return table;
}();

inline constexpr int32_t MonthTerms[13] = {
    0,             MonthTerm(1), MonthTerm(2), MonthTerm(3),  MonthTerm(4),
    MonthTerm(5),  MonthTerm(6), MonthTerm(7), MonthTerm(8),  MonthTerm(9),
    MonthTerm(10), MonthTerm(11), MonthTerm(12)};
// 1 for January and February, which count their leap days with the year
// before: looked up, since the month of one date line says nothing of the
// next one's, and a test of it would be a branch guessed wrong on a sixth of
// them.
inline constexpr uint8_t EarlyMonths[13] = {0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// A date as one number that orders the dates: yyyymmdd.
constexpr int32_t DateKey(int32_t Day, int32_t Month, int32_t Year) {
  return Year * 10000 + Month * 100 + Day;
}
inline constexpr int32_t LastJulianKey =
    DateKey(LastJulianDate.day, LastJulianDate.month, LastJulianDate.year);

// DayNumberByFormula for the days of the months of the years from 1 on, by
// the Julian or the Gregorian count, where every count is of days not
// before year 0: the month term looked up, and the leap days divided as
// unsigned numbers, which is what truncation gives them there.
constexpr Date CountedDayNumber(int16_t Day, int16_t Month, int16_t Year, bool julian) {
  uint32_t year = static_cast<uint32_t>(Year - EarlyMonths[Month]);
  // The hundreds and the four hundreds of years by one product, exact for
  // every year from 0 to 43698, and so for every year counted here: from 0,
  // with which year 1's January and February count, to the largest an
  // int16_t holds (a negative one would be a number near 2^32 here):
  // inlined where the compiler took the Gregorian count for the rare one,
  // it made two divisions of them, which every date line waited for.
  uint32_t scaled = year * 5243;
  int32_t leapDays = julian ? static_cast<int32_t>((year + 4716) / 4) - 1181
                            : static_cast<int32_t>(year / 4 - (scaled >> 19) + (scaled >> 21));
  return 365 * Year - 679004 + leapDays + MonthTerms[Month] + Day;
}

}  // namespace detail

// The first day of the Gregorian count in the mixed calendar: the day after
// the last Julian date.
inline constexpr Date FirstGregorianDay =
    detail::CountedDayNumber(LastJulianDate.day, LastJulianDate.month, LastJulianDate.year, true) + 1;

namespace detail {

// The Gregorian date of a day from FirstGregorianDay on, counted straight
// from its number: by eras of 400 years, years of the era, and months from
// March, so that the leap day ends a year. DateToDMY's short way: from
// there on every number is the day of one date only, in the mixed calendar
// as in the Gregorian one throughout.
void GregorianDate(Date date, int16_t& Day, int16_t& Month, int16_t& Year);

// DayNumber of a day, month and year already within 1..31, 1..12, 1 and up.
inline Date DayNumberInRange(int16_t Day, int16_t Month, int16_t Year) {
  // Up to the last Julian date in the mixed calendar; no later year comes
  // near.
  bool julian = OldSt == 1 || (Year <= LastJulianDate.year && OldSt == 2 &&
                               DateKey(Day, Month, Year) <= LastJulianKey);
  return CountedDayNumber(Day, Month, Year, julian);
}

}  // namespace detail

// DayNumberByFormula again, by CountedDayNumber for the dates it takes.
// Inline, since a table's date lines are converted one by one.
inline Date DayNumber(int16_t Day, int16_t Month, int16_t Year) {
  if (Year < 1 || Month < 1 || Month > 12 || Day < 1 || Day > 31) {
    return DayNumberByFormula(Day, Month, Year);
  }
  return detail::DayNumberInRange(Day, Month, Year);
}

// DMYtoDate for a year from 1 to 9999 and a month and a day from 0 to 99, as
// dates of plain digits give them: the same result, the date found valid on
// the way to its day number.
// The month and the day are tested against the days of the month in one
// look-up: only a 29 February comes to the leap year's test.
inline Date DMYtoDateOfDigits(uint32_t Day, uint32_t Month, uint32_t Year) {
  if (Year > static_cast<uint32_t>(MaxYear)) return BadDate;
  if (Day - 1 >= detail::DigitMonthDays[Month] &&
      !(Month == 2 && Day == 29 && IsLeapYear(static_cast<int16_t>(Year)))) {
    return BadDate;
  }
  return detail::DayNumberInRange(static_cast<int16_t>(Day), static_cast<int16_t>(Month),
                                  static_cast<int16_t>(Year));
}

}  // namespace popr
