#include "popr-dump/record_checks.h"

#include <charconv>
#include <cmath>

#include "calendar/date_text.h"
#include "fileio/reals.h"

namespace popr::dump {

namespace {

// The text of a TMZ value that no token gives.
std::string NonFiniteText(float value) {
  // NaN has to be tested first: it compares false with 0, so the next line would call it "inf".
  if (std::isnan(value)) return "NaN";
  return value < 0 ? "-inf" : "inf";
}

// valueOf sets the entry's value and its text, and gives why no token
// gives the value, or empty. Each entry's day and value are turned into text
// once, for the rules and for the forms alike.
template <typename Zone, typename ValueOf>
ZoneFacts CheckEntries(const Zone& zone, int record, ValueOf valueOf) {
  ZoneFacts facts;
  facts.record = record;
  facts.entries = Zone::Entries;
  facts.used = UsedEntries(zone);
  for (int k = 1; k <= Zone::Entries; ++k) {
    EntryFacts& e = facts.entry[k - 1];
    e.day = zone.At(k).day;
    e.used = k <= facts.used;
    std::string valueWhy = valueOf(zone.At(k).correction, e);
    if (!e.used) continue;
    // Entry 1's earliest date is shown as a word, and no rule reads its text.
    if (k > 1 || e.day != MinDate) e.date = CalendarDateText(e.day);
    EntryProblems(k, e.day, e.date, std::move(valueWhy), facts.problems);
  }
  for (const Problem& p : facts.problems) {
    EntryFacts& e = facts.entry[p.entry - 1];
    if (p.field == "value") e.valueWritable = false;
    if (e.problem.empty()) e.problem = p.field + ": " + p.why;
  }
  return facts;
}

}  // namespace

const char* FixedDateWord(Date day) {
  if (day == MinDate) return "earliest";
  if (day == MaxDate) return "latest";
  if (day == BadDate) return "bad date";
  return "";
}

ZoneFacts CheckZone(const TmzZone& zone, int record) {
  return CheckEntries(zone, record, [](float value, EntryFacts& e) {
    e.single = value;
    e.finite = std::isfinite(value);
    char text[RealTextMax];
    if (size_t count = ShortestRealText(value, text); count > 0) {
      e.value.assign(text, count);
      return std::string();
    }
    e.value = e.finite ? "?" : NonFiniteText(value);
    return WhyNoTmzTokenGives(value);
  });
}

ZoneFacts CheckZone(const TznZone& zone, int record) {
  return CheckEntries(zone, record, [](int8_t value, EntryFacts& e) {
    e.whole = value;
    char text[8];
    e.value.assign(text, std::to_chars(text, text + sizeof text, static_cast<int>(value)).ptr);
    return WhyNoTznTokenGives(value);
  });
}

const char* YearKindName(YearKind kind) {
  switch (kind) {
    case YearKind::Opening: return "opening";
    case YearKind::Year: return "year";
    case YearKind::Closing: return "closing";
  }
  return "";
}

YearFacts CheckYear(const YearRecord& fields, int record, bool first, bool last) {
  YearFacts facts;
  facts.record = record;
  facts.kind = KindOfYear(fields, first, last);
  facts.fields = fields;
  facts.summer = SwitchFacts{fields.summerSwitch, fields.summerOnLastSunday};
  facts.winter = SwitchFacts{fields.winterSwitch, fields.winterOnLastSunday};
  facts.problems = YearProblems(fields, first, last);
  return facts;
}

}  // namespace popr::dump
