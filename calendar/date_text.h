// Day numbers and times of day as an operator reads them, in the listings,
// findings and reports of the companion programs.
#pragma once

#include <string>

#include "calendar/dates.h"
#include "calendar/pictures.h"

namespace popr {

// "dd.mm.yyyy" of the date DateToDMY gives for day: the year in at least four
// characters, its sign included ("01.01.-999", "01.01.-4710"), as a date
// line writes it. Empty when the calendar has no date for the day.
DateString CalendarDateText(Date day);

// CalendarDateText, or "day N" for a day the calendar has no date for: any
// day, the day before day 0 (16.11.1858) too.
std::string DayText(Date day);

// A date field as popr stores it: "bad date" for BadDate, which a text that
// is not a date gives, else DayText.
std::string DateFieldText(Date day);

// A day as a JSON value: the string "dd.mm.yyyy" of its date, or null for
// the fixed dates (earliest, latest, bad date) and the days before 1 January
// 1, whose years a script's date does not take.
std::string JsonDate(Date day);
// The same, given the day's CalendarDateText.
std::string JsonDate(Date day, const DateString& date);

// "hh:mm" of a time of day, or "hh:mm:ss" with its seconds; empty outside
// MinTime..MaxTime.
DateString ClockText(Time time, bool seconds = false);

// A day and a time of day as a switch line of the summer table gives them:
// DateFieldText, a blank, and "hh:mm" (":ss" after it when the time is not a
// whole minute), "bad time" for BadTime, or "N s" for seconds outside the
// day. Two different moments never read the same.
std::string DateTimeText(DateTimeRec when);

}  // namespace popr
