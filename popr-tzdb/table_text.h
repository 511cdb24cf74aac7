// The dates, times and values of the time zone database as popr's tables
// write them (translator/table_text.h writes the lines): the database's
// dates are Gregorian, so only those that popr reads as Gregorian dates are
// written.
#pragma once

#include <cstdint>
#include <string>

#include <cctz/civil_time.h>

#include "calendar/dates.h"
#include "translator/table_text.h"

namespace popr::tzdb {

// The days of popr's calendar that are the database's own: from its first
// Gregorian day (DateRange::Gregorian), before which popr's dates are
// Julian, to the calendar's end in 3999.
cctz::civil_day FirstWritableDate();
cctz::civil_day LastWritableDate();
bool IsWritableDate(const cctz::civil_day& day);
// popr's day number of a writable day.
Date DayOf(const cctz::civil_day& day);
// popr's day and time of day of a wall clock on a writable day.
DateTimeRec WhenOf(const cctz::civil_second& clock);

// A line that the table writer does not take is a fault of this program:
// throws a Failure with the writer's reason.
void Written(bool written, const TableText& table);

// "dd.mm.yyyy" of a day of the (proleptic) Gregorian calendar, as the
// database has it.
std::string GregorianDateText(const cctz::civil_day& day);

// An offset in seconds as a TMZ value: the single nearest to the offset in
// hours, which TableText::TmzValue writes as the shortest text that popr
// stores as it ("3", "5.5", "2.5047222"); and that text.
float OffsetHours(int32_t seconds);
std::string OffsetHoursText(int32_t seconds);

}  // namespace popr::tzdb
