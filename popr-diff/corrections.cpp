/*
 * Finds where the corrections of two zone records differ. Two lists in day order are cut at the
 * days where either value can change, both values are looked up there, and the stretches that
 * differ become runs of days. If a list is out of order, the two are compared position by position
 * instead. Both ways compare values by their bits.
 */
#include "popr-diff/corrections.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace popr::diff {

// By bits, 0.0 and -0.0 differ and a NaN equals a NaN of the same bits; == would give the opposite
// in both cases.
bool SameValue(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

bool InDayOrder(const std::vector<ZoneStep>& steps, std::string& why) {
  for (size_t k = 1; k < steps.size(); ++k) {
    if (steps[k].day == BadDate) {
      why = "an entry holds the bad date";
      return false;
    }
    if (steps[k].day < steps[k - 1].day) {
      why = "its entries are not in day order";
      return false;
    }
  }
  return true;
}

float CorrectionOn(const std::vector<ZoneStep>& steps, Date day) {
  // The latest entry whose day is not after day; of entries of one day,
  // the last.
  auto after = std::upper_bound(steps.begin(), steps.end(), day,
                                [](Date d, const ZoneStep& step) { return d < step.day; });
  // A day before the first entry gets the first entry's value. steps must not be empty, as front()
  // needs an element.
  return after == steps.begin() ? steps.front().value : (after - 1)->value;
}

namespace {

bool SameEntries(const std::vector<ZoneStep>& a, const std::vector<ZoneStep>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const ZoneStep& x, const ZoneStep& y) {
    return x.day == y.day && SameValue(x.value, y.value);
  });
}

void CompareEntries(const std::vector<ZoneStep>& old, const std::vector<ZoneStep>& now, ZoneComparison& out) {
  size_t count = std::max(old.size(), now.size());
  for (size_t k = 0; k < count; ++k) {
    EntryChange change{static_cast<int>(k + 1), k < old.size(), k < now.size(), {}, {}};
    if (change.inOld) change.oldStep = old[k];
    if (change.inNew) change.newStep = now[k];
    if (change.inOld && change.inNew && change.oldStep.day == change.newStep.day &&
        SameValue(change.oldStep.value, change.newStep.value)) {
      continue;
    }
    out.entries.push_back(change);
  }
}

}  // namespace

ZoneComparison CompareZones(const std::vector<ZoneStep>& old, const std::vector<ZoneStep>& now) {
  ZoneComparison out;
  std::string why;
  if (!InDayOrder(old, why)) {
    out.byEntry = true;
    out.why = why + " in the old record";
  } else if (!InDayOrder(now, why)) {
    out.byEntry = true;
    out.why = why + " in the new record";
  }
  if (out.byEntry) {
    CompareEntries(old, now, out);
    return out;
  }
  // Both corrections are constant between the days of their entries.
  std::vector<Date> days;
  for (const auto* steps : {&old, &now}) {
    for (const ZoneStep& step : *steps) {
      if (step.day >= MinDate && step.day <= MaxDate) days.push_back(step.day);
    }
  }
  // MinDate keeps days from being empty. If only the new list turns from 3 to 4 on day 44695, days
  // is MinDate and 44695, and the one run goes from 44695 to MaxDate.
  days.push_back(MinDate);
  std::sort(days.begin(), days.end());
  days.erase(std::unique(days.begin(), days.end()), days.end());
  for (size_t k = 0; k < days.size(); ++k) {
    Date last = k + 1 < days.size() ? days[k + 1] - 1 : MaxDate;
    float was = CorrectionOn(old, days[k]), is = CorrectionOn(now, days[k]);
    if (SameValue(was, is)) continue;
    // Joins a stretch to the run before it when both values are the same, so an entry that repeats
    // its value does not cut a run.
    if (!out.runs.empty() && out.runs.back().last + 1 == days[k] &&
        SameValue(out.runs.back().oldValue, was) && SameValue(out.runs.back().newValue, is)) {
      out.runs.back().last = last;
    } else {
      out.runs.push_back(CorrectionRun{days[k], last, was, is});
    }
  }
  out.formOnly = out.runs.empty() && !SameEntries(old, now);
  return out;
}

}  // namespace popr::diff
