// A zone's history of standard offsets: the offset at its start and every
// later change, each at the exact instant of the compiled files. The source
// text gives the offsets and where each ends (UNTIL); the compiled files
// give the instant, since an UNTIL on the wall clock depends on the rules of
// summer time that only zic has applied.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <cctz/civil_time.h>
#include <cctz/time_zone.h>

#include "popr-tzdb/zic_source.h"

namespace popr::tzdb {

// Seconds since 1 January 1970 00:00 Greenwich.
using Instant = int64_t;

struct OffsetChange {
  Instant instant = 0;
  cctz::civil_second clockBefore;  // the zone's wall clock just before the change
  int32_t offset = 0;              // the standard offset from then on, seconds east
};

struct OffsetHistory {
  int32_t first = 0;                  // the standard offset at the zone's start
  std::vector<OffsetChange> changes;  // in order of instant, each to a new offset

  // The standard offset in force at instant.
  int32_t At(Instant instant) const;
};

// The total offset (standard and summer) of tz in force at instant, seconds east.
int32_t TotalOffsetAt(const cctz::time_zone& tz, Instant instant);
// The wall clock of tz just before instant.
cctz::civil_second ClockBefore(const cctz::time_zone& tz, Instant instant);

// The history of zone, with the instants taken from tz, the compiled files
// of the same zone. Throws std::runtime_error when the source's lines do
// not follow each other in time.
OffsetHistory StandardOffsetHistory(const Zone& zone, const cctz::time_zone& tz);

}  // namespace popr::tzdb
