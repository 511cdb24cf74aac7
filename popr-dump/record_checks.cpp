#include "popr-dump/record_checks.h"

#include <charconv>
#include <cmath>

#include "fileio/reals.h"

namespace popr::dump {

namespace {

// The text of a TMZ value that no token gives.
std::string NonFiniteText(float value) {
  if (std::isnan(value)) return "NaN";
  return value < 0 ? "-inf" : "inf";
}

template <typename Zone, typename ValueOf>
ZoneFacts CheckEntries(const Zone& zone, int record, ValueOf valueOf) {
  ZoneFacts facts;
  facts.record = record;
  facts.entries = Zone::Entries;
  facts.used = UsedEntries(zone);
  facts.problems = ZoneProblems(zone);
  for (int k = 1; k <= Zone::Entries; ++k) {
    EntryFacts& e = facts.entry[k - 1];
    e.day = zone.At(k).day;
    e.used = k <= facts.used;
    valueOf(zone.At(k).correction, e);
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
    } else {
      e.value = e.finite ? "?" : NonFiniteText(value);
    }
  });
}

ZoneFacts CheckZone(const TznZone& zone, int record) {
  return CheckEntries(zone, record, [](int8_t value, EntryFacts& e) {
    e.whole = value;
    char text[8];
    e.value.assign(text, std::to_chars(text, text + sizeof text, static_cast<int>(value)).ptr);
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
