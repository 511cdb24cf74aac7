#include "popr-tzdb/table_text.h"

#include <cstdio>

#include "calendar/dates.h"
#include "fileio/reals.h"

namespace popr::tzdb {

namespace {

// Comment lines stay this short, well under the 255 characters popr reads of a line.
constexpr size_t CommentWidth = 78;

}  // namespace

void TableText::Line(std::string_view line) {
  text_ += line;
  text_ += "\r\n";
}

void TableText::Comment(std::string_view text) {
  std::string line = ";";
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(start, end - start);
    if (line.size() > 1 && line.size() + 1 + word.size() > CommentWidth) {
      Line(line);
      line = ";  ";  // a continued comment is indented
    }
    line += ' ';
    line += word;
    start = end + 1;
  }
  Line(line);
}

bool IsWritableDate(const cctz::civil_day& day) {
  return day >= cctz::civil_day(1582, 10, 15) && day <= cctz::civil_day(3999, 12, 31);
}

std::string DateText(const cctz::civil_day& day) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d.%02d.%04lld", day.day(), day.month(),
                static_cast<long long>(day.year()));
  return text;
}

bool IsLastSunday(const cctz::civil_day& day) {
  auto year = static_cast<int16_t>(day.year());
  auto month = static_cast<int16_t>(day.month());
  auto dayOfMonth = static_cast<int16_t>(day.day());
  // Day 0 of the day numbers, 17 November 1858, was a Wednesday.
  Date number = DMYtoDate(dayOfMonth, month, year);
  bool sunday = (number % 7 + 7 + 3) % 7 == 0;
  return sunday && dayOfMonth + 7 > DaysInMonth(month, year);
}

std::string SwitchLine(const cctz::civil_second& clock) {
  char time[16];
  std::snprintf(time, sizeof time, " %02d:%02d", clock.hour(), clock.minute());
  cctz::civil_day day(clock);
  return DateText(day) + time + (IsLastSunday(day) ? " LASTSUNDAY" : "");
}

std::string TmzValueText(int32_t seconds) {
  // Rounded twice, first to a double: that goes wrong only for a quotient
  // within 2^-53 of a midpoint between two singles, and seconds / 3600 is
  // either a single itself or at least 2^-37 away from every such midpoint.
  float hours = static_cast<float>(static_cast<double>(seconds) / 3600.0);
  char text[RealTextMax];
  size_t length = ShortestRealText(hours, text);
  return std::string(text, length);
}

}  // namespace popr::tzdb
