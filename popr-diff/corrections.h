// What two zone records' corrections differ in. A zone's used entries
// define its correction on every day from its first entry's day (the
// earliest date) to the calendar's last: the value of the latest entry whose
// day is not after that day. Two zones differ on the days where those
// corrections differ, values compared as they are stored (a TMZ single bit
// for bit). A zone whose entries are not in day order, or one of which
// holds the bad date, has no such correction: it is compared entry by entry.
#pragma once

#include <string>
#include <vector>

#include "records/record_set.h"

namespace popr::diff {

// A maximal run of days with one old and one new correction, which differ.
struct CorrectionRun {
  Date first;
  Date last;  // MaxDate for a run that goes on to the end of the calendar
  float oldValue;
  float newValue;
};

// One entry that differs, for a zone compared entry by entry; a side
// without the entry has none.
struct EntryChange {
  int entry;  // from 1
  bool inOld, inNew;
  ZoneStep oldStep, newStep;
};

struct ZoneComparison {
  // Entry by entry, and why: "its entries are not in day order", "an entry
  // holds the bad date", for the old or the new record.
  bool byEntry = false;
  std::string why;
  std::vector<CorrectionRun> runs;
  std::vector<EntryChange> entries;
  // The corrections are the same, but the entries that give them are not
  // (an entry split in two with the same value, one more or fewer).
  bool formOnly = false;
};

ZoneComparison CompareZones(const std::vector<ZoneStep>& old, const std::vector<ZoneStep>& now);

// The correction of steps on day, steps being in day order.
float CorrectionOn(const std::vector<ZoneStep>& steps, Date day);

// Whether steps define a correction: in day order, no bad date.
bool InDayOrder(const std::vector<ZoneStep>& steps, std::string& why);

// Two values the same as stored.
bool SameValue(float a, float b);

}  // namespace popr::diff
