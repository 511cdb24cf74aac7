// Day numbers and times of day as an operator reads them, in the listings,
// findings and reports of the companion programs.
#pragma once

#include "calendar/dates.h"
#include "calendar/pictures.h"

namespace popr {

// "dd.mm.yyyy" of the date DateToDMY gives for day: the year in at least four
// characters, its sign included ("01.01.-999", "01.01.-4710"), as a date
// line writes it. Empty when the calendar has no date for the day.
DateString CalendarDateText(Date day);

// "hh:mm" of a time of day, or "hh:mm:ss" with its seconds; empty outside
// MinTime..MaxTime.
DateString ClockText(Time time, bool seconds = false);

}  // namespace popr
