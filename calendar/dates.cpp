#include "calendar/dates.h"

namespace popr {

bool IsLeapYear(int16_t Year) {
  return Year % 4 == 0 && Year % 4000 != 0 && (Year % 100 != 0 || Year % 400 == 0);
}

int16_t DaysInMonth(int16_t Month, int16_t Year) {
  switch (Month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12:
      return 31;
    case 4: case 6: case 9: case 11:
      return 30;
    case 2:
      return IsLeapYear(Year) ? 29 : 28;
    default:
      return 0;
  }
}

bool ValidDate(int16_t Day, int16_t Month, int16_t Year) {
  return Day >= 1 && Year >= MinYear && Year <= MaxYear && Month >= 1 && Month <= 12 &&
         Day <= DaysInMonth(Month, Year);
}

Date DMYtoDate(int16_t Day, int16_t Month, int16_t Year) {
  return ValidDate(Day, Month, Year) ? DayNumber(Day, Month, Year) : BadDate;
}

Date DayNumber(int16_t Day, int16_t Month, int16_t Year) {
  int32_t key = Year * 10000 + Month * 100 + Day;
  int32_t year = Year;
  int32_t month = Month;
  if (month <= 2) {
    month += 12;
    year -= 1;
  }
  bool julian = OldSt == 1 || (OldSt == 2 && key <= 15821004);
  // C++ division truncates toward zero, which the Gregorian term relies on
  // for negative years.
  int32_t leapDays = julian ? (year + 4716) / 4 - 1181 : year / 4 - year / 100 + year / 400;
  // The integer part of 30.6001 * (month + 1), in integers: 306001 / 10000.
  int32_t monthDays = static_cast<int32_t>((static_cast<int64_t>(month + 1) * 306001) / 10000);
  return 365 * year - 679004 + leapDays + monthDays + Day;
}

Time HMStoTime(uint8_t Hours, uint8_t Minutes, uint8_t Seconds) {
  return (Hours % (MaxHours + 1)) * SecondsInHour + Minutes * SecondsInMinute + Seconds;
}

}  // namespace popr
