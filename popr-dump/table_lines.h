// The table text that popr reads back into one field of a record: the date
// line of a zone entry, the year line of a summer block, the date and time
// columns of a switch line and the value token of a TMZ entry. Every text
// given here has been read back by popr's own routines (DateStringToDate,
// TimeStringToTime, ParseReal and StoreSingle) into exactly the field, so a
// table built from them compiles into the same bytes. Where no text gives the
// field, the reason says why, in words for the operator.
#pragma once

#include <string>

#include "calendar/dates.h"

namespace popr::dump {

// The text or the reason.
struct FieldText {
  bool ok = false;
  std::string text;  // when ok
  std::string why;   // when not ok
};

// A zone date line for entries 2 on: "dd.mm.yyyy", or "bad date" for the
// bad date, which any significant line that is not a date gives.
FieldText ZoneDateLine(Date day);

// Columns 1 to 10 of a switch line: "dd.mm.yyyy", or "bad date  ".
FieldText SwitchDateField(Date day);

// The year line of a block, whose 1 January is yearStart: the year in four
// characters, or "bad year" for the bad date, which a line of any other
// length gives.
FieldText YearLine(Date yearStart);

// Columns 12 to 16 of a switch line: "hh:mm" for a whole minute of the day,
// "24:00" for the bad time.
FieldText SwitchTimeField(Time time);

// The shortest real token that reads back as exactly value (bits and all).
FieldText TmzValueToken(float value);

// How a day number reads for an operator: "dd.mm.yyyy" in popr's calendar
// (the year in at least four characters, "-999" before the era), or empty
// when the calendar has no such day.
std::string CalendarDate(Date day);

// "earliest", "latest" or "bad date" for the three fixed dates, else empty.
const char* FixedDateWord(Date day);

}  // namespace popr::dump
