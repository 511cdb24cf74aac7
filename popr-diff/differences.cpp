#include "popr-diff/differences.h"

#include <deque>
#include <map>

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
  return "";
}

bool IsNote(Change change) { return change == Change::ByEntry || change == Change::Form; }

std::string ValueText(RecordKind kind, float value) {
  if (kind == RecordKind::Tmz) return TmzValueText(value).text;
  return std::to_string(static_cast<int>(value));
}

namespace {

std::string StepText(RecordKind kind, const ZoneStep& step) {
  return DateFieldText(step.day) + " " + ValueText(kind, step.value);
}

std::string SwitchText(const DateTimeRec& when, uint8_t lastSunday) {
  std::string text = DateTimeText(when);
  if (lastSunday == 1) text += " LASTSUNDAY";
  if (lastSunday > 1) text += " flag " + std::to_string(lastSunday);
  return text;
}

class Comparer {
 public:
  Comparer(const RecordSet& old, const RecordSet& now, const Names& names, const std::string& oldFile,
           const std::string& newFile, std::vector<Difference>& out)
      : old_(old), now_(now), names_(names), oldFile_(oldFile), newFile_(newFile), out_(out) {}

  void Zones() {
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
    std::map<Date, std::deque<size_t>> oldByYear;
    for (size_t k = 0; k < old_.years.size(); ++k) oldByYear[old_.years[k].yearStart].push_back(k);
    std::map<Date, std::deque<size_t>> newByYear;
    for (size_t k = 0; k < now_.years.size(); ++k) newByYear[now_.years[k].yearStart].push_back(k);
    std::map<Date, bool> years;
    for (const auto& [year, unused] : oldByYear) years[year] = true;
    for (const auto& [year, unused] : newByYear) years[year] = true;
    for (const auto& [year, unused] : years) {
      std::deque<size_t>& was = oldByYear[year];
      std::deque<size_t>& is = newByYear[year];
      for (size_t k = 0; k < was.size() || k < is.size(); ++k) {
        if (k >= is.size()) {
          Year(Change::YearOnlyOld, old_.years[was[k]], "", "");
        } else if (k >= was.size()) {
          Year(Change::YearOnlyNew, now_.years[is[k]], "", "");
        } else {
          YearPair(old_.years[was[k]], now_.years[is[k]]);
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
    if (comparison.byEntry) {
      Difference note = ZoneDifference(Change::ByEntry, &old, &now);
      note.note = "compared entry by entry: " + comparison.why;
      out_.push_back(note);
      for (const EntryChange& change : comparison.entries) {
        Difference d = ZoneDifference(Change::Entry, &old, &now);
        d.entry = change.entry;
        const ZoneStep& step = change.inNew ? change.newStep : change.oldStep;
        d.first = d.last = step.day;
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
    d.year = record.yearStart != BadDate && DateToDMY(record.yearStart, day, month, year) ? year : 0;
    d.oldValue = std::move(was);
    d.newValue = std::move(is);
    out_.push_back(d);
  }

  void YearPair(const YearRecord& old, const YearRecord& now) {
    if (old.value != now.value) Year(Change::Saving, now, std::to_string(old.value), std::to_string(now.value));
    // A switch's text tells every field of it apart, seconds and all, so a
    // switch differs where its text does.
    std::string wasInto = SwitchText(old.summerSwitch, old.summerOnLastSunday);
    std::string isInto = SwitchText(now.summerSwitch, now.summerOnLastSunday);
    if (wasInto != isInto) {
      Year(Change::SummerSwitch, now, wasInto, isInto);
      Dated(old.summerSwitch.D, now.summerSwitch.D);
    }
    std::string wasBack = SwitchText(old.winterSwitch, old.winterOnLastSunday);
    std::string isBack = SwitchText(now.winterSwitch, now.winterOnLastSunday);
    if (wasBack != isBack) {
      Year(Change::WinterSwitch, now, wasBack, isBack);
      Dated(old.winterSwitch.D, now.winterSwitch.D);
    }
  }

  // The days of the last switch difference: from the earlier to the later.
  void Dated(Date old, Date now) {
    Difference& d = out_.back();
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
  if (now.kind == RecordKind::Som) {
    comparer.Years();
  } else {
    comparer.Zones();
  }
  return out;
}

}  // namespace popr::diff
