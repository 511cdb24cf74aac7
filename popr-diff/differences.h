// What two record sets differ in, one Difference each, in the order the
// listing, the JSON Lines and the page show them: the zones of a zone file
// in the new file's order (those only in the old file where they stood),
// each zone's runs of days in day order; the years of a summer file in year
// order.
#pragma once

#include <string>
#include <vector>

#include "popr-diff/zone_pairs.h"
#include "records/record_set.h"

namespace popr::diff {

enum class Change {
  Corrections,   // a run of days on which the corrections differ
  Entry,         // an entry, for a zone compared entry by entry
  ByEntry,       // note: the zone is compared entry by entry, and why
  Form,          // note: the same corrections from other entries
  ZoneOnlyOld,   // a zone only in the old file
  ZoneOnlyNew,
  Renumbered,    // a zone matched by name is another record
  YearOnlyOld,   // a summer year only in the old file
  YearOnlyNew,
  Saving,        // a year's value
  SummerSwitch,  // the switch into summer time: date, time and LASTSUNDAY
  WinterSwitch,
  FileOnlyOld,   // comparing folders: a record file on one side only
  FileOnlyNew,
};

// The name of a change in the JSON Lines ("corrections", "zone-only-old").
const char* ChangeName(Change change);
// Whether a change counts as a difference; notes do not.
bool IsNote(Change change);

struct Difference {
  Change change;
  RecordKind kind;
  std::string oldFile, newFile;  // as the command line names them
  // A zone: its name from the names tables (empty without one) and its
  // record in each file, 0 where it has none.
  std::string zone;
  int oldRecord = 0, newRecord = 0;
  // A run of days, an entry's day or a switch's day: first and last.
  Date first = 0, last = 0;
  bool hasDays = false;
  int entry = 0;  // for an entry
  int year = 0;   // for a summer year; 0 for the bad year
  // The old and the new value as shown: a correction ("3", "5.352778"), an
  // entry ("01.04.1981 3"), a switch ("30.03.2025 02:00 LASTSUNDAY"), a
  // saving; empty where that side has none.
  std::string oldValue, newValue;
  std::string note;  // for a note: what it says
};

std::vector<Difference> CompareSets(const RecordSet& old, const RecordSet& now, const Names& names,
                                    const std::string& oldFile, const std::string& newFile);

// A zone file's value as the tables write it: the shortest text of a TMZ
// single, the whole number of a TZN value.
std::string ValueText(RecordKind kind, float value);

}  // namespace popr::diff
