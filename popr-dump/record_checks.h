// What a record holds, field by field, as the three output forms show it:
// the values, the table text that gives each field back
// (translator/table_text.h), and where no text does, what makes the record
// one that popr cannot have made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "calendar/dates.h"
#include "records/layouts.h"
#include "translator/table_text.h"

namespace popr::dump {

// "earliest", "latest" or "bad date" for the three fixed dates, else empty.
const char* FixedDateWord(Date day);

// One field of a record that no table line gives. entry is 0 for a field of
// a summer record and for the record as a whole; field is empty for the
// record as a whole.
struct Problem {
  int entry = 0;
  std::string field;
  std::string why;
};

// "record 3, entry 2, day: why" or "record 1: why".
std::string Describe(int record, const Problem& problem);

struct EntryFacts {
  Date day = 0;
  // The value as the tables write it: the shortest decimal of a TMZ value
  // ("NaN", "inf" or "-inf" for those that no token gives), the whole number
  // of a TZN value.
  std::string value;
  float single = 0;    // the value of a TMZ entry
  int whole = 0;       // the value of a TZN entry
  bool finite = true;  // false for a TMZ NaN or infinity
  bool valueWritable = true;  // a value token gives it
  bool used = true;    // false for the unused entries at the record's end
  std::string dateLine;  // for entries 2 on: the line that gives the day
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
  std::string dateField;  // columns 1 to 10 that give the date
  std::string timeField;  // columns 12 to 16 that give the time
};

enum class YearKind { Opening, Year, Closing };
const char* YearKindName(YearKind kind);

struct YearFacts {
  int record = 0;  // from 1
  YearKind kind = YearKind::Year;
  YearRecord fields{};
  std::string yearLine;
  SwitchFacts summer, winter;
  std::vector<Problem> problems;
};

// Record number record of a summer file; first and last tell where it
// stands. The first record is the opening record when it equals it, and the
// last the closing record; any other record is a year record.
YearFacts CheckYear(const YearRecord& fields, int record, bool first, bool last);

}  // namespace popr::dump
