// A record file read whole into what its records say, for the companions
// that look at all of a file at once (popr-diff, the pictures): each zone's
// used entries, or the year records between a summer file's sentinels. A
// file that no run of popr can have written is refused.
#pragma once

#include <string>
#include <vector>

#include "records/kinds.h"
#include "records/layouts.h"

namespace popr {

// One entry of a zone: from day on, the correction (a TZN value exactly).
struct ZoneStep {
  Date day;
  float value;
};

struct ZoneEntries {
  int record = 0;                // from 1
  std::vector<ZoneStep> steps;   // the used entries, in record order
};

struct RecordSet {
  RecordKind kind = RecordKind::Tmz;
  std::vector<ZoneEntries> zones;
  std::vector<YearRecord> years;  // the year records, without the sentinels
};

// Reads the file at path ("-" the standard input) as records of kind. False
// with why when it cannot be read (why then starts with the system's words)
// or holds what popr cannot have made (records/record_rules.h): why is then
// the first problem, as popr-dump tells it. impossible tells which of the
// two it was.
bool ReadRecordSet(const char* path, RecordKind kind, RecordSet& set, std::string& why, bool& impossible);

}  // namespace popr
