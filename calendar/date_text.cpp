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

std::string DayText(Date day) {
  std::string text(CalendarDateText(day).View());
  return text.empty() ? "day " + std::to_string(day) : text;
}

std::string DateFieldText(Date day) { return day == BadDate ? "bad date" : DayText(day); }

std::string JsonDate(Date day) {
  if (day == MinDate || day == MaxDate || day == BadDate) return "null";
  std::string text(CalendarDateText(day).View());
  if (text.size() != 10 || text[6] == '-' || text.compare(6, 4, "0000") == 0) return "null";
  return "\"" + text + "\"";
}

DateString ClockText(Time time, bool seconds) {
  if (time < MinTime || time > MaxTime) return DateString{};
  char text[16];
  int hours = time / SecondsInHour, minutes = time % SecondsInHour / SecondsInMinute;
  if (seconds) {
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", hours, minutes, time % SecondsInMinute);
  } else {
    std::snprintf(text, sizeof text, "%02d:%02d", hours, minutes);
  }
  return DateString(text);
}

std::string DateTimeText(DateTimeRec when) {
  std::string time;
  if (when.T == BadTime) {
    time = "bad time";
  } else if (when.T < MinTime || when.T > MaxTime) {
    time = std::to_string(when.T) + " s";
  } else {
    time = ClockText(when.T, when.T % SecondsInMinute != 0).View();
  }
  return DateFieldText(when.D) + " " + time;
}

}  // namespace popr
