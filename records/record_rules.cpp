/*
 * Checks decoded records field by field against what a table line can give, and words each finding
 * for the operator. The WhyNo functions for a field return an empty string when the value passes
 * and the reason otherwise; Note turns a reason into a Problem and drops the empty ones.
 * ZoneProblems and YearProblems collect them for one record, and Describe shows the first and
 * counts the rest, so the order of the checks decides which reason is read.
 */
#include "records/record_rules.h"

#include <cmath>
#include <string_view>

#include "calendar/date_text.h"
#include "fileio/reals.h"

namespace popr {

namespace {

// A year field has four characters: a sign and three digits at most before
// the era.
constexpr size_t YearField = 4;

std::string Number(long long value) { return std::to_string(value); }

// The field's name is made only for a problem: a record's every field is
// checked, and mostly none has one.
void Note(std::vector<Problem>& problems, int entry, std::string_view field, std::string why) {
  if (!why.empty()) problems.push_back(Problem{entry, std::string(field), std::move(why)});
}

// Goes only as far as UsedEntries, so the fill of unused entries is not checked. Entry 1 gets an
// empty text, which spares a conversion, because EntryProblems does not look at it there.
template <typename Zone, typename ValueWhy>
std::vector<Problem> ProblemsOf(const Zone& zone, ValueWhy valueWhy) {
  std::vector<Problem> problems;
  for (int k = 1; k <= UsedEntries(zone); ++k) {
    Date day = zone.At(k).day;
    EntryProblems(k, day, k == 1 ? DateString{} : CalendarDateText(day), valueWhy(zone.At(k).correction), problems);
  }
  return problems;
}

void SwitchProblems(const DateTimeRec& when, uint8_t lastSunday, std::string_view name,
                    std::vector<Problem>& problems) {
  if (std::string why = WhyNoDateLineGives(when.D); !why.empty()) {
    Note(problems, 0, std::string(name) + " date", std::move(why));
  }
  if (std::string why = WhyNoSwitchTimeGives(when.T); !why.empty()) {
    Note(problems, 0, std::string(name) + " time", std::move(why));
  }
  if (lastSunday > 1) {
    Note(problems, 0, std::string(name) + " LASTSUNDAY flag", Number(lastSunday) + " is neither 0 nor 1");
  }
}

}  // namespace

std::string WhyNoDateLineGives(Date day) { return WhyNoDateLineGives(day, CalendarDateText(day)); }

// The bad date passes first, whatever its number. The range test has to come before the text is
// used, because an empty text is then put down to a Julian 29 February; and the empty text has to
// be gone before substr(6), which would throw on it.
std::string WhyNoDateLineGives(Date day, const DateString& date) {
  if (day == BadDate) return "";
  if (day < MinDate || day > MaxDate) {
    return "day " + Number(day) + " is outside the calendar (" + Number(MinDate) + " to " + Number(MaxDate) + ")";
  }
  std::string_view text = date.View();
  if (text.empty()) {
    return "day " + Number(day) + " is no date of the calendar (a Julian 29 February that dates do not accept)";
  }
  // The text is that of a date line, "dd.mm." and the year, in four
  // characters but for the years before -999.
  std::string_view year = text.substr(6);
  if (year == "0000") {
    return "day " + Number(day) + " is " + std::string(text) + ", and a year field of 0 reads as the current year";
  }
  // 31.12.-1000 leaves "-1000", five characters, and is refused; 01.01.-999 leaves "-999" and
  // passes.
  if (year.size() > YearField) {
    return "day " + Number(day) + " is " + std::string(text) + ", a year that no four-character year field gives";
  }
  return "";
}

// The text is made once and passed on. A day without a text skips the 1 January test, as
// WhyNoDateLineGives has the right reason for it. 25.03.2007 is refused here; 01.01.-4710 passes
// here and is refused there for its year.
std::string WhyNoYearLineGives(Date yearStart) {
  if (yearStart == BadDate) return "";
  DateString date = CalendarDateText(yearStart);
  if (!date.Empty() && date.View().substr(0, 6) != "01.01.") {
    return "day " + Number(yearStart) + " is " + std::string(date.View()) + ", not a 1 January";
  }
  return WhyNoDateLineGives(yearStart, date);
}

std::string WhyNoSwitchTimeGives(Time time) {
  if (time == BadTime) return "";
  // The range comes first: 86400 is a multiple of 60 and would pass the minute test. 7201 is in
  // range but leaves a remainder of 1.
  if (time < MinTime || time > MaxTime) return Number(time) + " seconds is not a time of day";
  if (time % SecondsInMinute != 0) return Number(time) + " seconds is not a whole minute";
  return "";
}

std::string WhyNoTmzTokenGives(float value) {
  if (std::isnan(value)) return "NaN is not a number";
  if (std::isinf(value)) return std::string(value < 0 ? "-" : "") + "infinity is not a finite number";
  char text[RealTextMax];
  if (ShortestRealText(value, text) == 0) return "no real token reads back as this value";
  return "";
}

std::string Describe(int record, const Problem& problem) {
  std::string text = "record " + Number(record);
  if (problem.entry > 0) text += ", entry " + Number(problem.entry);
  if (!problem.field.empty()) text += ", " + problem.field;
  return text + ": " + problem.why;
}

// problems must not be empty, as its first element is taken without a test. With three problems
// the text ends in "(and 2 more in this record)".
std::string Describe(int record, const std::vector<Problem>& problems) {
  std::string text = Describe(record, problems.front());
  if (problems.size() > 1) text += " (and " + Number(static_cast<long long>(problems.size()) - 1) + " more in this record)";
  return text;
}

// Entry 1 must hold exactly MinDate, so even the bad date, which passes in later entries, is a
// problem there. The value is checked whatever the day gave, so one entry can add two problems.
void EntryProblems(int k, Date day, const DateString& date, std::string valueWhy, std::vector<Problem>& problems) {
  if (k == 1) {
    if (day != MinDate) {
      Note(problems, k, "day", "entry 1 holds the earliest date (" + Number(MinDate) + "), not day " + Number(day));
    }
  } else {
    Note(problems, k, "day", WhyNoDateLineGives(day, date));
  }
  Note(problems, k, "value", std::move(valueWhy));
}

std::vector<Problem> ZoneProblems(const TmzZone& zone) { return ProblemsOf(zone, WhyNoTmzTokenGives); }

std::string WhyNoTznTokenGives(int8_t) { return ""; }

std::vector<Problem> ZoneProblems(const TznZone& zone) { return ProblemsOf(zone, WhyNoTznTokenGives); }

YearKind KindOfYear(const YearRecord& record, bool first, bool last) {
  if (first && SameRecord(record, OpeningSentinel())) return YearKind::Opening;
  // Without !first a lone closing record would count as the closing one. As it is, a file of one
  // record always has a problem.
  if (last && !first && SameRecord(record, ClosingSentinel())) return YearKind::Closing;
  return YearKind::Year;
}

std::vector<Problem> YearProblems(const YearRecord& record, bool first, bool last) {
  std::vector<Problem> problems;
  YearKind kind = KindOfYear(record, first, last);
  // The sentinels skip the field checks; the opening record would fail them, its year being -4710.
  // The same bytes at another place are taken as a year record and do get those problems.
  if (kind == YearKind::Year) {
    if (first) Note(problems, 0, "", "a summer file starts with the opening record, not this one");
    Note(problems, 0, "year", WhyNoYearLineGives(record.yearStart));
    SwitchProblems(record.summerSwitch, record.summerOnLastSunday, "summer", problems);
    SwitchProblems(record.winterSwitch, record.winterOnLastSunday, "winter", problems);
  }
  if (last && kind != YearKind::Closing) {
    Note(problems, 0, "", "a summer file ends with the closing record, not this one");
  }
  return problems;
}

std::string WhyNotWholeRecords(size_t leftover, int records, size_t recordSize) {
  std::string size = Number(static_cast<long long>(recordSize));
  return Number(static_cast<long long>(leftover)) +
         (records == 0 ? " bytes, less than one " + size + "-byte record"
                       : " bytes after record " + Number(records) + ": the size is not a whole number of " + size +
                             "-byte records");
}

std::string WhyNoSummerRecords() { return "no records: a summer file holds its opening and closing records at least"; }

}  // namespace popr
