// The summer table of one zone: a block for each year of the range in which
// the zone has summer time (the year, the saving in whole hours, the switch
// into summer time and the switch back), and a comment for a year that a
// block cannot hold.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "popr-tzdb/database.h"

namespace popr::tzdb {

inline constexpr int64_t DefaultFromYear = 1970;
inline constexpr int64_t DefaultToYear = 2037;

struct SummerRequest {
  std::string zone;
  int64_t fromYear = DefaultFromYear;
  int64_t toYear = DefaultToYear;
  std::optional<int> savingHours;  // --saving: the saving of every period
  std::string command;             // the command line, for the heading
};

// The table's text; notes for standard error are added to notes. Throws a
// Failure for an unknown zone, and for a database without tzdata.zi when no
// saving is given.
std::string SummerTable(const Database& db, const SummerRequest& request, std::vector<std::string>& notes);

}  // namespace popr::tzdb
