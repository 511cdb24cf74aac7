// What popr can have written into its record files: every field as some
// line of a table gives it, every file a whole number of records, a summer
// file between its opening and closing records. A record that breaks a rule
// was made by no run of popr from any table; popr-dump shows it with the
// rule it breaks, popr-diff refuses to compare its file. The rules are said
// once, here, so that both take the same records for the same reason.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "calendar/dates.h"
#include "calendar/pictures.h"
#include "records/layouts.h"

namespace popr {

// Why no field of a table line gives the value, in words for the operator,
// or empty when one does.
//
// The day of a zone's date line or of a switch line's date columns: the bad
// date, which any text that is not a date gives, or the day of a
// ten-character date, 1 January -999 to 31 December 3999 but for the year 0,
// which popr reads as the year of the run.
std::string WhyNoDateLineGives(Date day);
// The same, given the day's text as CalendarDateText writes it
// (calendar/date_text.h), for a caller that writes it too.
std::string WhyNoDateLineGives(Date day, const DateString& text);
// The day of a summer block's year line: the 1 January of a year that a
// date line gives, or the bad date, which a line of any other length gives.
std::string WhyNoYearLineGives(Date yearStart);
// The time of a switch line: a whole minute of the day, or the bad time.
std::string WhyNoSwitchTimeGives(Time time);
// A TMZ value: a finite single that a real token gives.
std::string WhyNoTmzTokenGives(float value);
// A TZN value: every signed byte is a whole value that a value line gives.
std::string WhyNoTznTokenGives(int8_t value);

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
// The first of a record's problems, and how many more it has:
// "record 3, entry 2, day: why (and 1 more in this record)".
std::string Describe(int record, const std::vector<Problem>& problems);

// The problems of a zone record's used entries (UsedEntries), entry by
// entry, its day before its value: entry 1 holds the earliest date and the
// value after the zone header, each entry after it a date line's day and
// value.
std::vector<Problem> ZoneProblems(const TmzZone& zone);
std::vector<Problem> ZoneProblems(const TznZone& zone);
// The problems of used entry k, as ZoneProblems finds them, added to
// problems: for a caller that has the day's text (date, as CalendarDateText
// writes it; not looked at for entry 1) and why no token gives the value
// (empty when one does) at hand.
void EntryProblems(int k, Date day, const DateString& date, std::string valueWhy, std::vector<Problem>& problems);

// What a record of a summer file is taken as, by where it stands (first,
// last): the first record is the opening record when it is the same bytes,
// the last the closing record; any other record is a year record.
enum class YearKind { Opening, Year, Closing };
YearKind KindOfYear(const YearRecord& record, bool first, bool last);
// The problems of a summer record: a first record that is not the opening
// record, a last one that is not the closing record, and of a year record
// its year, both switches' dates and times and their LASTSUNDAY flags.
std::vector<Problem> YearProblems(const YearRecord& record, bool first, bool last);

// A file whose size is records whole records of recordSize bytes and
// leftover bytes more (leftover > 0).
std::string WhyNotWholeRecords(size_t leftover, int records, size_t recordSize);
// A summer file without a record.
std::string WhyNoSummerRecords();

}  // namespace popr
