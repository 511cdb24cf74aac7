// Summer time of a zone, year by year, from the compiled files: the switch
// into summer time and the switch back as the zone's wall clock reads just
// before each, and the saving (the total offset less the standard offset in
// force). A year the summer table cannot hold says why.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <cctz/civil_time.h>
#include <cctz/time_zone.h>

#include "popr-tzdb/offsets.h"

namespace popr::tzdb {

struct Switch {
  Instant instant = 0;
  cctz::civil_second clock;  // the wall clock just before the switch
};

struct SummerYear {
  int64_t year = 0;
  std::string whyNot;  // empty when the year is a block of the table
  int savingHours = 0;
  Switch into;  // into summer time
  Switch back;  // back to standard time; before into in the southern hemisphere
};

// Where the savings come from: the standard offsets of the source, or one
// saving given for every period (for a database without its source).
struct Savings {
  const OffsetHistory* history = nullptr;
  std::optional<int> hours;
};

// The years from..to in which tz has summer time, in order.
std::vector<SummerYear> SummerYears(const cctz::time_zone& tz, const Savings& savings, int64_t from,
                                    int64_t to);

// The first year in which a summer period of tz has a negative saving (the
// standard offset is then the summer one, as Ireland's is), if any.
std::optional<int64_t> FirstNegativeSaving(const cctz::time_zone& tz, const OffsetHistory& history);

// "1", "-1", "0:30", "2:30:17": an offset or saving in hours, minutes and seconds.
std::string HoursText(int64_t seconds);

}  // namespace popr::tzdb
