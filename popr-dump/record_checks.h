// What a record holds, field by field, as the three output forms show it:
// the values, and the problems that make it a record popr cannot have made
// (records/record_rules.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "calendar/dates.h"
#include "calendar/pictures.h"
#include "records/layouts.h"
#include "records/record_rules.h"

namespace popr::dump {

// "earliest", "latest" or "bad date" for the three fixed dates, else empty.
const char* FixedDateWord(Date day);

struct EntryFacts {
  Date day = 0;
  // Of a used entry: CalendarDateText(day), but for entry 1's earliest date.
  DateString date;
  // The value as the tables write it: the shortest decimal of a TMZ value
  // ("NaN", "inf" or "-inf" for those that no token gives), the whole number
  // of a TZN value.
  std::string value;
  float single = 0;    // the value of a TMZ entry
  int whole = 0;       // the value of a TZN entry
  bool finite = true;  // false for a TMZ NaN or infinity
  bool valueWritable = true;  // a value token gives it
  bool used = true;    // false for the unused entries at the record's end
  std::string problem;   // the field and why, when no table gives the entry
};

struct ZoneFacts {
  int record = 0;  // from 1
  int entries = 0;
  int used = 0;  // the entries up to the last that is not latest date and 0
  EntryFacts entry[TmzZone::Entries];  // entry[k - 1] is entry k
  std::vector<Problem> problems;
};

ZoneFacts CheckZone(const TmzZone& zone, int record);
ZoneFacts CheckZone(const TznZone& zone, int record);

struct SwitchFacts {
  DateTimeRec when{};
  uint8_t lastSunday = 0;
};

const char* YearKindName(YearKind kind);

struct YearFacts {
  int record = 0;  // from 1
  YearKind kind = YearKind::Year;
  YearRecord fields{};
  SwitchFacts summer, winter;
  std::vector<Problem> problems;
};

// Record number record of a summer file; first and last tell where it
// stands (KindOfYear).
YearFacts CheckYear(const YearRecord& fields, int record, bool first, bool last);

}  // namespace popr::dump
