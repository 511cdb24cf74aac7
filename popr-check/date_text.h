// Date texts as popr converts them, with the picture dd.mm.yyyy: why one does
// not convert, whether its year is the year of the run, and the facts of a
// converted date that a diagnostic names. The conversion itself is popr's own
// (calendar/pictures); this only explains its result.
#pragma once

#include <cstdint>
#include <string>

#include "calendar/dates.h"
#include "text/short_string.h"

namespace popr::check {

// Why DateStringToDate gives BadDate for text ("a trailing blank", "29
// February in a common year (2011)").
std::string WhyNotADate(const String& text);

// For a text that converts: the text of its year field when popr took the
// year of the run for it ("0000", blanks, unreadable digits), else empty.
bool TakesTheRunYear(const String& text, std::string& yearField);

// Day, month and year of a converted day number, by the calendar's own
// DateToDMY (zeros for a number it has no date for).
struct DayMonthYear {
  int day, month, year;
};
DayMonthYear DateParts(Date date);

// dd.mm.yyyy of a converted day number, and hh:mm of a time of day, as the
// findings quote them.
std::string DateText(Date date);
std::string TimeText(Time time);

}  // namespace popr::check
