#include "calendar/date_text.h"

#include <cstdio>
#include <string_view>

namespace popr {

namespace {

// The digits of a value from 0 to 99, as "%02d" writes them; the companions
// write a date or a time for every entry of every record, and a format
// string read each time costs them more than the record.
void TwoDigits(char* at, int value) {
  at[0] = static_cast<char>('0' + value / 10);
  at[1] = static_cast<char>('0' + value % 10);
}

}  // namespace

DateString CalendarDateText(Date day) {
  int16_t d, m, y;
  if (!DateToDMY(day, d, m, y)) return DateString{};
  if (y < 0) {
    char text[24];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", d, m, y);
    return DateString(text);
  }
  // Up to MaxYear: "%02d.%02d.%04d" of a year of four digits.
  char text[10];
  TwoDigits(text, d);
  text[2] = '.';
  TwoDigits(text + 3, m);
  text[5] = '.';
  TwoDigits(text + 6, y / 100);
  TwoDigits(text + 8, y % 100);
  return DateString(std::string_view(text, sizeof text));
}

std::string DayText(Date day) {
  std::string text(CalendarDateText(day).View());
  return text.empty() ? "day " + std::to_string(day) : text;
}

std::string DateFieldText(Date day) { return day == BadDate ? "bad date" : DayText(day); }

std::string JsonDate(Date day) {
  if (day == MinDate || day == MaxDate || day == BadDate) return "null";
  return JsonDate(day, CalendarDateText(day));
}

std::string JsonDate(Date day, const DateString& date) {
  if (day == MinDate || day == MaxDate || day == BadDate) return "null";
  std::string_view text = date.View();
  if (text.size() != 10 || text[6] == '-' || text.substr(6, 4) == "0000") return "null";
  std::string json = "\"";
  json += text;
  json += '"';
  return json;
}

DateString ClockText(Time time, bool seconds) {
  if (time < MinTime || time > MaxTime) return DateString{};
  // "hh:mm" or "hh:mm:ss", every part below 100.
  char text[8];
  TwoDigits(text, time / SecondsInHour);
  text[2] = ':';
  TwoDigits(text + 3, time % SecondsInHour / SecondsInMinute);
  text[5] = ':';
  TwoDigits(text + 6, time % SecondsInMinute);
  return DateString(std::string_view(text, seconds ? 8 : 5));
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
