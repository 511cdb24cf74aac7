/*
 * Compares two record sets and lists what differs as a flat vector of Difference. CompareSets
 * hands both sets to a Comparer, which walks years for a Som set and zones for any other kind,
 * appending to one shared output vector as it goes. Zones are matched by PairZones and their steps
 * compared by CompareZones; years are matched here by a merge over sorted indices. The order of
 * appending is the order of the result, and Dated relies on it too, since it completes the element
 * appended last.
 */
#include "popr-diff/differences.h"

#include <algorithm>

#include "calendar/date_text.h"
#include "popr-diff/corrections.h"
#include "translator/table_text.h"

namespace popr::diff {

const char* ChangeName(Change change) {
  switch (change) {
    case Change::Corrections: return "corrections";
    case Change::Entry: return "entry";
    case Change::ByEntry: return "by-entry";
    case Change::Form: return "form";
    case Change::ZoneOnlyOld: return "zone-only-old";
    case Change::ZoneOnlyNew: return "zone-only-new";
    case Change::Renumbered: return "renumbered";
    case Change::YearOnlyOld: return "year-only-old";
    case Change::YearOnlyNew: return "year-only-new";
    case Change::Saving: return "saving";
    case Change::SummerSwitch: return "summer-switch";
    case Change::WinterSwitch: return "winter-switch";
    case Change::FileOnlyOld: return "file-only-old";
    case Change::FileOnlyNew: return "file-only-new";
  }
  // Reached for a value outside the enumerators: the caller gets an empty string, not null.
  // Without a default case, compilers can warn when a new Change has no name here.
  return "";
}

// True for the two kinds that carry their message in note and leave oldValue and newValue empty.
bool IsNote(Change change) { return change == Change::ByEntry || change == Change::Form; }

std::string ValueText(RecordKind kind, float value) {
  if (kind == RecordKind::Tmz) return TmzValueText(value).text;
  // The cast drops any fraction and keeps to_string from writing decimals: 3.0f gives "3", not
  // "3.000000".
  return std::to_string(static_cast<int>(value));
}

namespace {

std::string StepText(RecordKind kind, const ZoneStep& step) {
  return DateFieldText(step.day) + " " + ValueText(kind, step.value);
}

bool SameSwitch(const DateTimeRec& a, uint8_t aLastSunday, const DateTimeRec& b, uint8_t bLastSunday) {
  return a.D == b.D && a.T == b.T && aLastSunday == bLastSunday;
}

// The indices of years in year order, those of one year in their order.
std::vector<size_t> ByYear(const std::vector<YearRecord>& years) {
  std::vector<size_t> order(years.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  // The sort must be stable: Years pairs records of the same year by position, so swapping two
  // equal ones would match different records.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return years[a].yearStart < years[b].yearStart; });
  return order;
}

std::string SwitchText(const DateTimeRec& when, uint8_t lastSunday) {
  std::string text = DateTimeText(when);
  // A flag of 0 adds nothing, 1 adds the word, and a larger one is shown as a number, so 2 gives "
  // flag 2" and stays distinct from 1.
  if (lastSunday == 1) text += " LASTSUNDAY";
  if (lastSunday > 1) text += " flag " + std::to_string(lastSunday);
  return text;
}

class Comparer {
 public:
  // Keeps references to all its arguments, so they must outlive the Comparer; differences are
  // appended to out.
  Comparer(const RecordSet& old, const RecordSet& now, const Names& names, const std::string& oldFile,
           const std::string& newFile, std::vector<Difference>& out)
      : old_(old), now_(now), names_(names), oldFile_(oldFile), newFile_(newFile), out_(out) {}

  void Zones() {
    // With a names table missing on either side, a pair whose record numbers differ is not
    // reported as Renumbered.
    bool byName = names_.old != nullptr && names_.now != nullptr;
    for (const ZonePair& pair : PairZones(old_, now_, names_)) {
      if (pair.now == nullptr) {
        OnlyOld(*pair.old);
      } else if (pair.old == nullptr) {
        OnlyNew(*pair.now);
      } else {
        Pair(*pair.old, *pair.now, byName);
      }
    }
  }

  void Years() {
    // The records of each side in year order, those of one year in file
    // order; the k-th of a year on one side stands against the k-th of it
    // on the other.
    std::vector<size_t> was = ByYear(old_.years), is = ByYear(now_.years);
    size_t a = 0, b = 0;
    while (a < was.size() || b < is.size()) {
      // Takes the smaller of the two front years. The end checks come first so that neither index
      // is read past its list.
      Date year = b == is.size() || (a < was.size() && old_.years[was[a]].yearStart < now_.years[is[b]].yearStart)
                      ? old_.years[was[a]].yearStart
                      : now_.years[is[b]].yearStart;
      // Uses up every record of this year on both sides before moving on. With 1981, 1981 in the
      // old set and 1981, 1982 in the new, the first pass pairs two records, reports the second
      // old 1981 as YearOnlyOld and stops; the next outer pass reports 1982 as YearOnlyNew.
      for (;;) {
        bool inOld = a < was.size() && old_.years[was[a]].yearStart == year;
        bool inNew = b < is.size() && now_.years[is[b]].yearStart == year;
        if (inOld && inNew) {
          YearPair(old_.years[was[a++]], now_.years[is[b++]]);
        } else if (inOld) {
          Year(Change::YearOnlyOld, old_.years[was[a++]], "", "");
        } else if (inNew) {
          Year(Change::YearOnlyNew, now_.years[is[b++]], "", "");
        } else {
          break;
        }
      }
    }
  }

 private:
  Difference Make(Change change) {
    Difference d;
    d.change = change;
    d.kind = now_.kind;
    d.oldFile = oldFile_;
    d.newFile = newFile_;
    return d;
  }

  // At least one side must be non-null. The name is looked up by the new record where there is
  // one, otherwise by the old record in the old table.
  Difference ZoneDifference(Change change, const ZoneEntries* old, const ZoneEntries* now) {
    Difference d = Make(change);
    d.oldRecord = old != nullptr ? old->record : 0;
    d.newRecord = now != nullptr ? now->record : 0;
    d.zone = now != nullptr ? NameOf(names_.now, now->record) : NameOf(names_.old, old->record);
    return d;
  }

  void OnlyOld(const ZoneEntries& zone) { out_.push_back(ZoneDifference(Change::ZoneOnlyOld, &zone, nullptr)); }
  void OnlyNew(const ZoneEntries& zone) { out_.push_back(ZoneDifference(Change::ZoneOnlyNew, nullptr, &zone)); }

  void Pair(const ZoneEntries& old, const ZoneEntries& now, bool byName) {
    if (byName && old.record != now.record) {
      Difference d = ZoneDifference(Change::Renumbered, &old, &now);
      d.oldValue = "record " + std::to_string(old.record);
      d.newValue = "record " + std::to_string(now.record);
      out_.push_back(d);
    }
    ZoneComparison comparison = CompareZones(old.steps, now.steps);
    RecordKind kind = now_.kind;
    for (const CorrectionRun& run : comparison.runs) {
      Difference d = ZoneDifference(Change::Corrections, &old, &now);
      d.first = run.first;
      d.last = run.last;
      d.hasDays = true;
      d.oldValue = ValueText(kind, run.oldValue);
      d.newValue = ValueText(kind, run.newValue);
      out_.push_back(d);
    }
    // The note is appended before its entries, so a reader learns why the zone is listed by entry
    // before seeing them.
    if (comparison.byEntry) {
      Difference note = ZoneDifference(Change::ByEntry, &old, &now);
      note.note = "compared entry by entry: " + comparison.why;
      out_.push_back(note);
      for (const EntryChange& change : comparison.entries) {
        Difference d = ZoneDifference(Change::Entry, &old, &now);
        d.entry = change.entry;
        // An entry present on both sides is dated by its new step; one that was removed, by its
        // old step.
        const ZoneStep& step = change.inNew ? change.newStep : change.oldStep;
        d.first = d.last = step.day;
        // An entry with a bad date is still reported, but its first and last are not to be read as
        // days.
        d.hasDays = step.day != BadDate;
        if (change.inOld) d.oldValue = StepText(kind, change.oldStep);
        if (change.inNew) d.newValue = StepText(kind, change.newStep);
        out_.push_back(d);
      }
    }
    if (comparison.formOnly) {
      Difference note = ZoneDifference(Change::Form, &old, &now);
      note.note = "the same corrections from other entries (" + std::to_string(now.steps.size()) +
                  " entries, was " + std::to_string(old.steps.size()) + ")";
      out_.push_back(note);
    }
  }

  void Year(Change change, const YearRecord& record, std::string was, std::string is) {
    Difference d = Make(change);
    int16_t day, month, year;
    // The year is used only if DateToDMY succeeds, since the variables are uninitialised before
    // it; a bad start date skips the call and gives 0.
    d.year = record.yearStart != BadDate && DateToDMY(record.yearStart, day, month, year) ? year : 0;
    d.oldValue = std::move(was);
    d.newValue = std::move(is);
    out_.push_back(d);
  }

  void YearPair(const YearRecord& old, const YearRecord& now) {
    // Saving, summer switch and winter switch are tested separately, so one pair of years can give
    // from none to three differences, in that order.
    if (old.value != now.value) Year(Change::Saving, now, std::to_string(old.value), std::to_string(now.value));
    // A switch's text tells every field of it apart, seconds and all: a
    // switch differs where its fields do, and only then is its text made.
    if (!SameSwitch(old.summerSwitch, old.summerOnLastSunday, now.summerSwitch, now.summerOnLastSunday)) {
      Year(Change::SummerSwitch, now, SwitchText(old.summerSwitch, old.summerOnLastSunday),
           SwitchText(now.summerSwitch, now.summerOnLastSunday));
      // Has to follow directly on the Year call above, because Dated writes into the last element
      // of out_.
      Dated(old.summerSwitch.D, now.summerSwitch.D);
    }
    if (!SameSwitch(old.winterSwitch, old.winterOnLastSunday, now.winterSwitch, now.winterOnLastSunday)) {
      Year(Change::WinterSwitch, now, SwitchText(old.winterSwitch, old.winterOnLastSunday),
           SwitchText(now.winterSwitch, now.winterOnLastSunday));
      Dated(old.winterSwitch.D, now.winterSwitch.D);
    }
  }

  // The days of the last switch difference: from the earlier to the later.
  void Dated(Date old, Date now) {
    Difference& d = out_.back();
    // The new switch may fall before the old one: a move from 30 March to 25 March gives 25 March
    // as first and 30 March as last.
    d.first = std::min(old, now);
    d.last = std::max(old, now);
    d.hasDays = d.first != BadDate;
  }

  const RecordSet& old_;
  const RecordSet& now_;
  const Names& names_;
  const std::string& oldFile_;
  const std::string& newFile_;
  std::vector<Difference>& out_;
};

}  // namespace

std::vector<Difference> CompareSets(const RecordSet& old, const RecordSet& now, const Names& names,
                                    const std::string& oldFile, const std::string& newFile) {
  std::vector<Difference> out;
  Comparer comparer(old, now, names, oldFile, newFile, out);
  // The new set's kind alone picks the walk, and Make stamps it on each difference, so both sets
  // are expected to be of the same kind.
  if (now.kind == RecordKind::Som) {
    comparer.Years();
  } else {
    comparer.Zones();
  }
  return out;
}

}  // namespace popr::diff
