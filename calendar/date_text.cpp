/*
 * Splits day numbers and second counts into whole fields, then prints them zero-padded through a
 * local buffer.
 */
#include "calendar/date_text.h"

#include <cstdio>

namespace popr {

DateString CalendarDateText(Date day) {
  int16_t d, m, y;
  if (!DateToDMY(day, d, m, y)) return DateString{};
  char text[24];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d", d, m, y);
  return DateString(text);
}

DateString ClockText(Time time, bool seconds) {
  if (time < MinTime || time > MaxTime) return DateString{};
  char text[16];
  // For 45296, 12 hours leave 2096 seconds, so 34 minutes; the last 56 seconds are cut off, not
  // rounded, without `seconds`.
  int hours = time / SecondsInHour, minutes = time % SecondsInHour / SecondsInMinute;
  if (seconds) {
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", hours, minutes, time % SecondsInMinute);
  } else {
    std::snprintf(text, sizeof text, "%02d:%02d", hours, minutes);
  }
  return DateString(text);
}

}  // namespace popr
