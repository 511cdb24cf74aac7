// The text of popr's tables as the translator reads them: lines ending in a
// carriage return and a line feed, date lines of exactly ten characters,
// switch lines in their fixed columns, comments that popr skips.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <cctz/civil_time.h>

namespace popr::tzdb {

class TableText {
 public:
  void Line(std::string_view line);
  // Comment lines ("; " and text), the words wrapped to keep them short.
  void Comment(std::string_view text);
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// The dates that popr's calendar reads as the database means them: it reads
// dates before 15 October 1582 in the Julian calendar, and ends with 3999.
bool IsWritableDate(const cctz::civil_day& day);

// "dd.mm.yyyy".
std::string DateText(const cctz::civil_day& day);
// "dd.mm.yyyy hh:mm", and " LASTSUNDAY" when the day is the last Sunday of its month.
std::string SwitchLine(const cctz::civil_second& clock);
// Whether day is the last Sunday of its month, by the translator's calendar.
bool IsLastSunday(const cctz::civil_day& day);

// An offset in seconds as a TMZ value: the shortest text that popr reads
// back into the single nearest to the offset in hours ("3", "5.5", "2.5047222").
std::string TmzValueText(int32_t seconds);

}  // namespace popr::tzdb
