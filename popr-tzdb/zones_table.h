// The zones table: for each zone asked for, in the order asked, a zone
// header, the standard offset at the zone's start (or at 1 January of the
// year --since names), and every later change of the standard offset as a
// date line and the new offset, as many as the record holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <cctz/civil_time.h>

#include "popr-tzdb/database.h"
#include "popr-tzdb/offsets.h"
#include "records/kinds.h"

namespace popr::tzdb {

struct DatedOffset {
  cctz::civil_day date;  // the local date of the change
  int32_t offset = 0;    // seconds east
};

// A zone's entries as its record holds them.
struct ZoneEntries {
  int32_t first = 0;
  std::vector<DatedOffset> changes;
  size_t dropped = 0;         // the earliest changes left out for room
  cctz::civil_day exactFrom;  // when some were: the date the first value holds from
};

// The entries of history: changes on one date become one (the last), a
// change back to the offset already in force is none; with sinceYear only
// the changes from 1 January of that year on; then at most room changes,
// the latest ones.
ZoneEntries SelectEntries(const OffsetHistory& history, std::optional<int64_t> sinceYear, size_t room);

struct ZonesRequest {
  std::vector<std::string> zones;
  RecordKind format = RecordKind::Tmz;
  std::optional<int64_t> sinceYear;
  std::string command;  // the command line, for the heading
};

// The table's text; notes for standard error are added to notes. Throws a
// Failure for a zone that is unknown or that the table cannot hold, and for
// a database without tzdata.zi.
std::string ZonesTable(const Database& db, const ZonesRequest& request, std::vector<std::string>& notes);

}  // namespace popr::tzdb
