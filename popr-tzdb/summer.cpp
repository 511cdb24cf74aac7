#include "popr-tzdb/summer.h"

#include <algorithm>

#include "calendar/date_text.h"
#include "calendar/dates.h"
#include "popr-tzdb/table_text.h"

namespace popr::tzdb {

namespace {

const cctz::civil_second Epoch(1970, 1, 1, 0, 0, 0);

// The years whose dates popr reads as the database means them: it reads
// earlier dates in the Julian calendar, and its calendar ends with 3999.
constexpr int64_t FirstGregorianYear = LastJulianDate.year + 1;
constexpr int64_t LastCalendarYear = MaxYear;

cctz::time_point<cctz::seconds> TimePoint(Instant instant) {
  return cctz::time_point<cctz::seconds>(cctz::seconds(instant));
}

// A stretch of time with one total offset and one summer-time flag, from a
// transition of the compiled files (or from the beginning).
struct Segment {
  bool fromTransition = false;
  Instant start = 0;
  int32_t offset = 0;
  bool summer = false;
};

// The segments of tz up to horizon. CCTZ's walk over the transitions ends
// some centuries after the compiled files' last (2437 for a zone whose rule
// goes on); walkEnd is then the year it ended in, when the zone's clock was
// still changing after it.
std::vector<Segment> Segments(const cctz::time_zone& tz, Instant horizon, std::optional<int64_t>& walkEnd) {
  walkEnd.reset();
  std::vector<Segment> segments;
  auto point = cctz::time_point<cctz::seconds>::min();
  cctz::time_zone::civil_transition transition;
  while (tz.next_transition(point, &transition)) {
    auto at = tz.lookup(transition.to).trans;
    Instant instant = at.time_since_epoch().count();
    if (segments.empty()) {
      cctz::time_zone::absolute_lookup before = tz.lookup(at - cctz::seconds(1));
      segments.push_back(Segment{false, instant, before.offset, before.is_dst});
    } else if (instant <= segments.back().start) {
      break;  // the library's walk has run out
    }
    if (instant > horizon) break;
    cctz::time_zone::absolute_lookup after = tz.lookup(at);
    segments.push_back(Segment{true, instant, after.offset, after.is_dst});
    point = at;
  }
  if (segments.empty()) {
    cctz::time_zone::absolute_lookup always = tz.lookup(TimePoint(0));
    segments.push_back(Segment{false, 0, always.offset, always.is_dst});
  }
  const Segment& last = segments.back();
  if (last.start < horizon) {
    // A year past the walk's end, looked up a quarter at a time.
    for (Instant probe = last.start + 86400; probe < last.start + 367 * 86400 && probe < horizon;
         probe += 91 * 86400) {
      cctz::time_zone::absolute_lookup later = tz.lookup(TimePoint(probe));
      if (later.offset != last.offset || later.is_dst != last.summer) {
        walkEnd = tz.lookup(TimePoint(last.start)).cs.year();
        break;
      }
    }
  }
  return segments;
}

// One summer period: from the switch into summer time (none when the zone
// starts in summer time) to the switch back (none when it has not ended by
// the horizon), with the savings it has.
struct Period {
  bool hasInto = false;
  Switch into;
  bool hasBack = false;
  Switch back;
  std::vector<int64_t> savings;  // distinct, in seconds

  void AddSaving(int64_t saving) {
    if (std::find(savings.begin(), savings.end(), saving) == savings.end()) savings.push_back(saving);
  }
};

std::vector<Period> Periods(const cctz::time_zone& tz, const Savings& savings, Instant horizon,
                            std::optional<int64_t>& walkEnd) {
  std::vector<Segment> segments = Segments(tz, horizon, walkEnd);
  std::vector<Period> periods;
  bool inSummer = false;
  for (size_t k = 0; k < segments.size(); ++k) {
    const Segment& segment = segments[k];
    if (segment.summer && !inSummer) {
      Period period;
      period.hasInto = segment.fromTransition;
      if (period.hasInto) period.into = Switch{segment.start, ClockBefore(tz, segment.start)};
      periods.push_back(period);
    } else if (!segment.summer && inSummer) {
      periods.back().hasBack = true;
      periods.back().back = Switch{segment.start, ClockBefore(tz, segment.start)};
    }
    inSummer = segment.summer;
    if (!segment.summer) continue;
    Period& period = periods.back();
    if (savings.hours) {
      period.AddSaving(int64_t{*savings.hours} * 3600);
      continue;
    }
    // The standard offset may change inside a segment without a transition.
    const OffsetHistory& history = *savings.history;
    Instant start = segment.fromTransition ? segment.start : INT64_MIN;
    Instant end = k + 1 < segments.size() ? segments[k + 1].start : INT64_MAX;
    period.AddSaving(int64_t{segment.offset} - history.At(start));
    for (const OffsetChange& change : history.changes) {
      if (change.instant > start && change.instant < end) {
        period.AddSaving(int64_t{segment.offset} - change.offset);
      }
    }
  }
  return periods;
}

// The wall clock of a switch in a year that popr reads as the database
// means it: "dd.mm.yyyy hh:mm", with its seconds when it has any.
std::string SwitchClockText(const cctz::civil_second& clock) { return DateTimeText(WhenOf(clock)); }

std::string SavingsText(const std::vector<int64_t>& savings) {
  std::string text;
  for (size_t k = 0; k < savings.size(); ++k) {
    text += (k == 0 ? "" : k + 1 == savings.size() ? " and " : ", ") + HoursText(savings[k]);
  }
  return text;
}

// Why year cannot be a block of the table, or empty when it can; year's one
// switch into summer time and one switch back are in into and back.
std::string WhyNot(int64_t year, const std::vector<const Period*>& intos,
                   const std::vector<const Period*>& backs) {
  if (year < FirstGregorianYear || year > LastCalendarYear) {
    return "popr reads the dates of the years " + std::to_string(FirstGregorianYear) + " to " +
           std::to_string(LastCalendarYear) + " only as the database means them";
  }
  if (intos.size() > 1 || backs.size() > 1) {
    return std::to_string(std::max(intos.size(), backs.size())) +
           " summer periods begin or end in the year; a block holds one";
  }
  if (intos.empty() && backs.empty()) return "summer time the whole year, with no switch";
  if (backs.empty()) {
    return "summer time from " + SwitchClockText(intos[0]->into.clock) +
           " goes on into the next year; a block needs both switches in its year";
  }
  if (intos.empty()) {
    return "summer time until " + SwitchClockText(backs[0]->back.clock) +
           " began in an earlier year and none begins in this one; a block needs both switches";
  }
  std::vector<int64_t> savings;
  for (const Period* period : {intos[0], backs[0]}) {
    if (period->savings.size() > 1) {
      return "the saving changes within a summer period (" + SavingsText(period->savings) + " hours)";
    }
    if (std::find(savings.begin(), savings.end(), period->savings[0]) == savings.end()) {
      savings.push_back(period->savings[0]);
    }
  }
  if (savings.size() > 1) return "savings of " + SavingsText(savings) + " hours in one year; a block has one";
  if (savings[0] % 3600 != 0) {
    return "a saving of " + HoursText(savings[0]) + " is not a whole number of hours";
  }
  for (const Switch* sw : {&intos[0]->into, &backs[0]->back}) {
    if (sw->clock.second() != 0) return "the switch at " + SwitchClockText(sw->clock) + " is not on a whole minute";
  }
  return "";
}

}  // namespace

std::string HoursText(int64_t seconds) {
  std::string text = seconds < 0 ? "-" : "";
  uint64_t magnitude = seconds < 0 ? 0 - static_cast<uint64_t>(seconds) : static_cast<uint64_t>(seconds);
  text += std::to_string(magnitude / 3600);
  uint64_t minutes = magnitude / 60 % 60, secs = magnitude % 60;
  if (minutes != 0 || secs != 0) text += (minutes < 10 ? ":0" : ":") + std::to_string(minutes);
  if (secs != 0) text += (secs < 10 ? ":0" : ":") + std::to_string(secs);
  return text;
}

std::vector<SummerYear> SummerYears(const cctz::time_zone& tz, const Savings& savings, int64_t from,
                                    int64_t to) {
  // Past the end of the last year by more than any offset, so that a period
  // that ends early in the next year is seen to end.
  Instant horizon = (cctz::civil_second(to + 1, 1, 3, 0, 0, 0) - Epoch);
  std::optional<int64_t> walkEnd;
  std::vector<Period> periods = Periods(tz, savings, horizon, walkEnd);
  std::vector<SummerYear> years;
  for (int64_t year = from; year <= to; ++year) {
    if (walkEnd && year > *walkEnd) {
      SummerYear rest;
      rest.year = year;
      rest.whyNot = "CCTZ gives the switches of this zone up to " + std::to_string(*walkEnd) +
                    " only: the years " + std::to_string(year) + " to " + std::to_string(to) +
                    " are not written";
      years.push_back(rest);
      break;
    }
    std::vector<const Period*> intos, backs;
    bool summer = false;
    for (const Period& period : periods) {
      bool startsBefore = !period.hasInto || period.into.clock.year() <= year;
      bool endsAfter = !period.hasBack || period.back.clock.year() >= year;
      if (!startsBefore || !endsAfter) continue;
      summer = true;
      if (period.hasInto && period.into.clock.year() == year) intos.push_back(&period);
      if (period.hasBack && period.back.clock.year() == year) backs.push_back(&period);
    }
    if (!summer) continue;
    SummerYear entry;
    entry.year = year;
    entry.whyNot = WhyNot(year, intos, backs);
    if (entry.whyNot.empty()) {
      entry.savingHours = static_cast<int>(intos[0]->savings[0] / 3600);
      entry.into = intos[0]->into;
      entry.back = backs[0]->back;
    }
    years.push_back(entry);
  }
  return years;
}

std::optional<int64_t> FirstNegativeSaving(const cctz::time_zone& tz, const OffsetHistory& history) {
  Savings savings;
  savings.history = &history;
  Instant horizon = cctz::civil_second(2100, 1, 1, 0, 0, 0) - Epoch;
  std::optional<int64_t> walkEnd;
  for (const Period& period : Periods(tz, savings, horizon, walkEnd)) {
    for (int64_t saving : period.savings) {
      if (saving < 0) {
        if (period.hasInto) return period.into.clock.year();
        return period.hasBack ? period.back.clock.year() : Epoch.year();
      }
    }
  }
  return std::nullopt;
}

}  // namespace popr::tzdb
