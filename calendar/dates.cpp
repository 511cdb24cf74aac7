#include "calendar/dates.h"

#include <initializer_list>

namespace popr {

bool IsLeapYear(int16_t Year) {
  return Year % 4 == 0 && Year % 4000 != 0 && (Year % 100 != 0 || Year % 400 == 0);
}

int16_t DaysInMonth(int16_t Month, int16_t Year) {
  // Looked up rather than switched on: the month of one date line says
  // nothing of the next one's.
  if (Month < 1 || Month > 12) return 0;
  if (Month == 2 && IsLeapYear(Year)) return 29;
  return detail::CommonYearDays[Month];
}

bool ValidDate(int16_t Day, int16_t Month, int16_t Year) {
  return Day >= 1 && Year >= MinYear && Year <= MaxYear && Month >= 1 && Month <= 12 &&
         Day <= DaysInMonth(Month, Year);
}

Date DMYtoDate(int16_t Day, int16_t Month, int16_t Year) {
  return ValidDate(Day, Month, Year) ? DayNumber(Day, Month, Year) : BadDate;
}

Date DayNumberByFormula(int16_t Day, int16_t Month, int16_t Year) {
  // January and February count as months 13 and 14 of the year before.
  int32_t early = Month <= 2 ? 1 : 0;
  int32_t year = Year - early;
  int32_t month = Month + 12 * early;
  bool julian =
      OldSt == 1 || (OldSt == 2 && detail::DateKey(Day, Month, Year) <= detail::LastJulianKey);
  // C++ division truncates toward zero, which the Gregorian term relies on
  // for negative years.
  int32_t leapDays = julian ? (year + 4716) / 4 - 1181 : year / 4 - year / 100 + year / 400;
  // The integer part of 30.6001 * (month + 1), in integers: 306001 / 10000.
  int32_t monthDays = static_cast<int32_t>((static_cast<int64_t>(month + 1) * 306001) / 10000);
  return 365 * year - 679004 + leapDays + monthDays + Day;
}

void detail::GregorianDate(Date date, int16_t& Day, int16_t& Month, int16_t& Year) {
  constexpr int32_t MarchOfYear0 = 678881;  // the days from 1 March of year 0 to day 0
  auto days = static_cast<uint32_t>(date + MarchOfYear0);
  uint32_t era = days / 146097;
  uint32_t ofEra = days - era * 146097;
  uint32_t yearOfEra = (ofEra - ofEra / 1460 + ofEra / 36524 - ofEra / 146096) / 365;
  uint32_t ofYear = ofEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  uint32_t fromMarch = (5 * ofYear + 2) / 153;
  uint32_t month = fromMarch < 10 ? fromMarch + 3 : fromMarch - 9;
  Day = static_cast<int16_t>(ofYear - (153 * fromMarch + 2) / 5 + 1);
  Month = static_cast<int16_t>(month);
  Year = static_cast<int16_t>(era * 400 + yearOfEra + (month <= 2 ? 1 : 0));
}

bool DateToDMY(Date date, int16_t& Day, int16_t& Month, int16_t& Year) {
  Day = Month = Year = 0;
  if (date < MinDate || date > MaxDate) return false;
  // The companions turn every entry of every record into text: from the
  // first Gregorian day on, unless the calendar is Julian throughout, the
  // date is counted straight from the number, and DMYtoDate confirms it.
  if (date >= FirstGregorianDay && OldSt != 1) {
    detail::GregorianDate(date, Day, Month, Year);
    if (DMYtoDate(Day, Month, Year) == date) return true;
    Day = Month = Year = 0;
  }
  // The year is the one whose 1 January is the last not after date; every
  // month of it is then tried against DMYtoDate itself, so the answer follows
  // whatever calendar OldSt selects. A day is counted from the month's first
  // day and, for the month in which the Gregorian count takes over, from its
  // last day too.
  int32_t year = MinYear + static_cast<int32_t>((static_cast<int64_t>(date - MinDate) * 4) / 1461);
  if (year > MaxYear) year = MaxYear;
  while (year > MinYear && DMYtoDate(1, 1, static_cast<int16_t>(year)) > date) --year;
  while (year < MaxYear && DMYtoDate(1, 1, static_cast<int16_t>(year + 1)) <= date) ++year;
  int16_t y = static_cast<int16_t>(year);
  for (int16_t month = 1; month <= 12; ++month) {
    int16_t length = DaysInMonth(month, y);
    Date first = DMYtoDate(1, month, y);
    Date last = DMYtoDate(length, month, y);
    for (int32_t day : {date - first + 1, date - last + length}) {
      if (day < 1 || day > length) continue;
      if (DMYtoDate(static_cast<int16_t>(day), month, y) == date) {
        Day = static_cast<int16_t>(day);
        Month = month;
        Year = y;
        return true;
      }
    }
  }
  return false;
}

Time HMStoTime(uint8_t Hours, uint8_t Minutes, uint8_t Seconds) {
  return (Hours % (MaxHours + 1)) * SecondsInHour + Minutes * SecondsInMinute + Seconds;
}

int Weekday(Date date) { return static_cast<int>(((date + 3) % 7 + 7) % 7); }

Date LastSundayOfMonth(Date date) {
  int16_t day, month, year;
  DateToDMY(date, day, month, year);
  Date last = DMYtoDate(DaysInMonth(month, year), month, year);
  return last - Weekday(last);
}

bool IsLastSundayOfMonth(Date date) { return LastSundayOfMonth(date) == date; }

}  // namespace popr
