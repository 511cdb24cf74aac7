#include "popr-tzdb/offsets.h"

#include <optional>
#include <stdexcept>

namespace popr::tzdb {

namespace {

const cctz::civil_second Epoch(1970, 1, 1, 0, 0, 0);

// How far from the instant reckoned from the source a transition of the
// compiled files may lie and still be taken as the same change: more than
// any summer time's saving, less than the time between two switches.
constexpr Instant SnapWindow = 6 * 3600;

cctz::time_point<cctz::seconds> TimePoint(Instant instant) {
  return cctz::time_point<cctz::seconds>(cctz::seconds(instant));
}

Instant InstantOf(const cctz::time_point<cctz::seconds>& point) {
  return static_cast<Instant>(point.time_since_epoch().count());
}

// The transition of tz nearest to estimate within SnapWindow, or estimate
// when the compiled files have none there (a change of the standard offset
// that leaves the total offset as it was need not be a transition).
Instant NearestTransition(const cctz::time_zone& tz, Instant estimate) {
  Instant best = estimate;
  Instant bestDistance = SnapWindow + 1;
  Instant from = estimate - SnapWindow - 1;
  cctz::time_zone::civil_transition transition;
  while (tz.next_transition(TimePoint(from), &transition)) {
    Instant at = InstantOf(tz.lookup(transition.to).trans);
    if (at <= from || at > estimate + SnapWindow) break;
    Instant distance = at > estimate ? at - estimate : estimate - at;
    if (distance < bestDistance) {
      best = at;
      bestDistance = distance;
    }
    from = at;
  }
  return best;
}

// The first instant at which the wall clock of tz reads clock: the clock of
// the line that ends there, with the summer time it had just before (zic
// drops a rule that would switch at the very instant the line ends). Each
// stretch of one total offset near the estimate gives a candidate; where
// the clock is set back, two can agree, and the earlier is the line's end.
Instant WallClockInstant(const cctz::time_zone& tz, Instant asGreenwich, Instant estimate) {
  constexpr Instant Reach = 2 * 86400;
  Instant from = estimate - Reach;
  std::optional<Instant> found;
  auto consider = [&](Instant start, Instant end, int32_t offset) {
    Instant at = asGreenwich - offset;
    if (at > start && at <= end && (!found || at < *found)) found = at;
  };
  Instant start = from;
  cctz::time_zone::civil_transition transition;
  while (start < estimate + Reach && tz.next_transition(TimePoint(start), &transition)) {
    Instant at = InstantOf(tz.lookup(transition.to).trans);
    if (at <= start) break;
    consider(start, at, TotalOffsetAt(tz, at - 1));
    start = at;
  }
  consider(start, INT64_MAX, TotalOffsetAt(tz, start));
  return found ? *found : estimate;
}

// The instant where line ends.
Instant LineEnd(const ZoneLine& line, const cctz::time_zone& tz) {
  const Instant asGreenwich = line.until - Epoch;
  Instant estimate = asGreenwich;
  switch (line.untilClock) {
    case Clock::Universal:
      break;
    case Clock::Standard:
      estimate = asGreenwich - line.standardOffset;
      break;
    case Clock::Wall:
      estimate = WallClockInstant(tz, asGreenwich, asGreenwich - line.standardOffset);
      break;
  }
  return NearestTransition(tz, estimate);
}

}  // namespace

int32_t OffsetHistory::At(Instant instant) const {
  int32_t offset = first;
  for (const OffsetChange& change : changes) {
    if (change.instant > instant) break;
    offset = change.offset;
  }
  return offset;
}

int32_t TotalOffsetAt(const cctz::time_zone& tz, Instant instant) {
  return tz.lookup(TimePoint(instant)).offset;
}

cctz::civil_second ClockBefore(const cctz::time_zone& tz, Instant instant) {
  return tz.lookup(TimePoint(instant - 1)).cs + 1;
}

OffsetHistory StandardOffsetHistory(const Zone& zone, const cctz::time_zone& tz) {
  OffsetHistory history;
  history.first = zone.lines.front().standardOffset;
  int32_t current = history.first;
  bool haveEnd = false;
  Instant previousEnd = 0;
  for (size_t k = 0; k + 1 < zone.lines.size(); ++k) {
    const ZoneLine& line = zone.lines[k];
    Instant end = LineEnd(line, tz);
    if (haveEnd && end <= previousEnd) {
      throw std::runtime_error("zone " + zone.name + ": the line at line " +
                               std::to_string(line.lineNumber) +
                               " of tzdata.zi does not end after the line above it");
    }
    haveEnd = true;
    previousEnd = end;
    int32_t next = zone.lines[k + 1].standardOffset;
    if (next == current) continue;
    history.changes.push_back(OffsetChange{end, ClockBefore(tz, end), next});
    current = next;
  }
  return history;
}

}  // namespace popr::tzdb
