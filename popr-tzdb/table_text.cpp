#include "popr-tzdb/table_text.h"

#include <cstdio>

#include "popr-tzdb/database.h"

namespace popr::tzdb {

namespace {

// The date of one of popr's Gregorian days, which is the database's date of
// it.
cctz::civil_day CivilDayOf(Date day) {
  int16_t d, m, y;
  DateToDMY(day, d, m, y);
  return cctz::civil_day(y, m, d);
}

}  // namespace

cctz::civil_day FirstWritableDate() { return CivilDayOf(FirstGregorianDay); }

cctz::civil_day LastWritableDate() { return CivilDayOf(MaxDate); }

bool IsWritableDate(const cctz::civil_day& day) {
  return day >= FirstWritableDate() && day <= LastWritableDate();
}

Date DayOf(const cctz::civil_day& day) {
  return DMYtoDate(static_cast<int16_t>(day.day()), static_cast<int16_t>(day.month()),
                   static_cast<int16_t>(day.year()));
}

DateTimeRec WhenOf(const cctz::civil_second& clock) {
  return DateTimeRec{DayOf(cctz::civil_day(clock)),
                     HMStoTime(static_cast<uint8_t>(clock.hour()), static_cast<uint8_t>(clock.minute()),
                               static_cast<uint8_t>(clock.second()))};
}

void Written(bool written, const TableText& table) {
  if (!written) throw Failure{cli::Trouble, "cannot write the table: " + table.Why()};
}

std::string GregorianDateText(const cctz::civil_day& day) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d.%02d.%04lld", day.day(), day.month(),
                static_cast<long long>(day.year()));
  return text;
}

float OffsetHours(int32_t seconds) {
  // Rounded twice, first to a double: that goes wrong only for a quotient
  // within 2^-53 of a midpoint between two singles, and seconds / 3600 is
  // either a single itself or at least 2^-37 away from every such midpoint.
  return static_cast<float>(static_cast<double>(seconds) / 3600.0);
}

std::string OffsetHoursText(int32_t seconds) { return TmzValueText(OffsetHours(seconds)).text; }

}  // namespace popr::tzdb
