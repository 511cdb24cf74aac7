/*
 * Turns records into facts for display and, in the same pass, tests whether table text can give
 * their fields back. Both CheckZone overloads pass a lambda for their value type to the shared
 * CheckEntries, while CheckYear first settles the kind of record and sends just year records
 * through CheckSwitch. A field that fails does not end the checks: its reason is appended to
 * problems and the fields after it are still examined.
 */
#include "popr-dump/record_checks.h"

#include <bit>
#include <cmath>
#include <cstring>


namespace popr::dump {

namespace {

// The text of a TMZ value that no token gives.
std::string NonFiniteText(float value) {
  // NaN has to be tested first: it compares false with 0, so the next line would call it "inf".
  if (std::isnan(value)) return "NaN";
  return value < 0 ? "-inf" : "inf";
}

void Note(std::vector<Problem>& problems, int entry, const char* field, const std::string& why) {
  problems.push_back(Problem{entry, field, why});
}

// Entry 1 holds the earliest date and the value after the zone header; the
// entries of date lines follow; the unused ones at the end hold the latest
// date and 0, which a date line "31.12.3999" with the value 0 also gives.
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
    // Called before the test for unused entries, so that those carry their value too; they get no
    // date line and no problems.
    FieldText value = valueOf(zone.At(k).correction, e);
    if (!e.used) continue;
    if (k == 1) {
      if (e.day != MinDate) {
        Note(facts.problems, k, "day", "entry 1 holds the earliest date (" + std::to_string(MinDate) +
                                           "), not day " + std::to_string(e.day));
      }
    } else {
      FieldText line = ZoneDateText(e.day);
      if (line.ok) {
        e.dateLine = line.text;
      } else {
        Note(facts.problems, k, "day", line.why);
      }
    }
    e.valueWritable = value.ok;
    if (!value.ok) Note(facts.problems, k, "value", value.why);
  }
  // The first problem of an entry wins: if entry 3 fails on day and value, problems holds both,
  // but its own text names the day. The index needs entry numbers from 1, which the loop above
  // guarantees.
  for (const Problem& p : facts.problems) {
    EntryFacts& e = facts.entry[p.entry - 1];
    if (e.problem.empty()) e.problem = p.field + ": " + p.why;
  }
  return facts;
}

void CheckSwitch(const DateTimeRec& when, uint8_t lastSunday, const char* name, SwitchFacts& facts,
                 std::vector<Problem>& problems) {
  facts.when = when;
  facts.lastSunday = lastSunday;
  FieldText date = SwitchDateText(when.D);
  FieldText time = SwitchTimeText(when.T);
  std::string prefix = name;
  if (date.ok) facts.dateField = date.text;
  else Note(problems, 0, (prefix + " date").c_str(), date.why);
  if (time.ok) facts.timeField = time.text;
  else Note(problems, 0, (prefix + " time").c_str(), time.why);
  // The raw flag stays in facts even when refused; a 2 is kept and noted as a problem.
  if (lastSunday > 1) {
    Note(problems, 0, (prefix + " LASTSUNDAY flag").c_str(),
         std::to_string(lastSunday) + " is neither 0 nor 1");
  }
}

}  // namespace

const char* FixedDateWord(Date day) {
  if (day == MinDate) return "earliest";
  if (day == MaxDate) return "latest";
  if (day == BadDate) return "bad date";
  return "";
}

std::string Describe(int record, const Problem& problem) {
  std::string text = "record " + std::to_string(record);
  if (problem.entry > 0) text += ", entry " + std::to_string(problem.entry);
  if (!problem.field.empty()) text += ", " + problem.field;
  return text + ": " + problem.why;
}

ZoneFacts CheckZone(const TmzZone& zone, int record) {
  return CheckEntries(zone, record, [](float value, EntryFacts& e) {
    FieldText token = TmzValueText(value);
    e.single = value;
    e.finite = std::isfinite(value);
    // A finite value without a token shows as "?", which keeps it apart from NaN and the
    // infinities.
    e.value = token.ok ? token.text : e.finite ? "?" : NonFiniteText(value);
    return token;
  });
}

ZoneFacts CheckZone(const TznZone& zone, int record) {
  return CheckEntries(zone, record, [](int8_t value, EntryFacts& e) {
    e.whole = value;
    // The int8_t is promoted to int here, so 65 gives "65" and not a letter. Any value from -128
    // to 127 can be written, hence the unconditional success below.
    e.value = std::to_string(value);
    return FieldText{true, e.value, ""};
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
  facts.fields = fields;
  facts.summer.when = fields.summerSwitch;
  facts.summer.lastSunday = fields.summerOnLastSunday;
  facts.winter.when = fields.winterSwitch;
  facts.winter.lastSunday = fields.winterOnLastSunday;
  // Position counts as well as content: opening bytes in the middle of a file are checked as a
  // year record. A lone record equal to the closing one is also a year record, and gets both the
  // start and the end problem.
  if (first && SameRecord(fields, OpeningSentinel())) {
    facts.kind = YearKind::Opening;
  } else if (last && !first && SameRecord(fields, ClosingSentinel())) {
    facts.kind = YearKind::Closing;
  } else {
    facts.kind = YearKind::Year;
    // The empty field marks a problem of position, so SourceWriter still writes the year's block
    // if nothing else is wrong.
    if (first) Note(facts.problems, 0, "", "a summer file starts with the opening record, not this one");
    FieldText year = YearText(fields.yearStart);
    if (year.ok) facts.yearLine = year.text;
    else Note(facts.problems, 0, "year", year.why);
    CheckSwitch(fields.summerSwitch, fields.summerOnLastSunday, "summer", facts.summer, facts.problems);
    CheckSwitch(fields.winterSwitch, fields.winterOnLastSunday, "winter", facts.winter, facts.problems);
  }
  if (last && facts.kind != YearKind::Closing) {
    Note(facts.problems, 0, "", "a summer file ends with the closing record, not this one");
  }
  return facts;
}

}  // namespace popr::dump
