// The time zone database's source text, tzdata.zi, in the input format of
// zic: only what the zones table needs is kept, the standard offset (STDOFF)
// of every zone and continuation line and the instant (UNTIL) where the line
// ends, whether a zone's rules can make its saving negative, and the link
// lines. Of the rule lines only the sign of the saving (SAVE) is looked at:
// the switches of summer time are read from the compiled files instead.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <cctz/civil_time.h>

namespace popr::tzdb {

// The clock an UNTIL time is read on: the zone's wall clock (the default,
// suffix w), its standard time (s), or Greenwich (u, g or z).
enum class Clock { Wall, Standard, Universal };

// One zone or continuation line.
struct ZoneLine {
  int lineNumber = 0;         // in the source text, from 1
  int32_t standardOffset = 0;  // STDOFF: seconds east of Greenwich
  bool hasUntil = false;       // false on a zone's last line
  cctz::civil_second until;    // UNTIL on the clock untilClock; time of day normalised
  Clock untilClock = Clock::Wall;
};

struct Zone {
  std::string name;
  std::vector<ZoneLine> lines;  // in the order they hold; at least one
  // Whether a line's RULES can give the zone a negative saving: a negative
  // amount, or the name of rule lines of which one has a negative SAVE (or
  // a SAVE that is no time, or a name no rule line has). Without it, every
  // summer period's total offset is the standard offset and a saving of 0
  // or more, so the compiled files hold no negative saving to look for.
  bool negativeSave = false;
};

struct ZicSource {
  std::string version;  // from a "# version 2025b" comment, empty when there is none
  std::map<std::string, Zone, std::less<>> zones;
  std::map<std::string, std::string, std::less<>> links;  // link name to target

  // The zone that name stands for, following links; null when there is none.
  const Zone* Find(const std::string& name) const;
  // Every zone and link name, sorted.
  std::vector<std::string> Names() const;
};

// Reads zic input text. False with error set to "line N: reason" for text
// that zic would not take in a zone or link line (rule lines are only
// checked for their keyword), and for a zone or link name given twice.
bool ParseZicSource(std::string_view text, ZicSource& source, std::string& error);

// A time field as zic reads it in AT, SAVE, STDOFF and UNTIL: "-", or
// [-]h[:mm[:ss[.fraction]]], rounded to the second with ties to even, hours
// up to 100000. Gives the seconds and the suffix letter after the field (0
// when there is none); false when the text is not such a field.
bool ParseClockTime(std::string_view text, int64_t& seconds, char& suffix);

}  // namespace popr::tzdb
