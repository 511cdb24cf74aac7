// The listing: a heading per file, then one line per used entry of a zone
// record (the unused ones at its end in one line) or per summer record, in
// columns. A field that no table gives is marked with "!" and the reason.

#include <cstdio>

#include "calendar/date_text.h"
#include "cli/display_text.h"
#include "popr-dump/writers.h"
#include "cli/zone_names.h"

namespace popr::dump {

using cli::ScreenText;

namespace {

std::string Format(const char* format, auto... values) {
  char line[512];
  std::snprintf(line, sizeof line, format, values...);
  return line;
}

// The date column: a word for the fixed dates, else the calendar date.
std::string DateColumn(Date day) {
  if (const char* word = FixedDateWord(day); *word != 0) return word;
  std::string date(CalendarDateText(day).View());
  return date.empty() ? "no date" : date;
}

// The time column: hh:mm:ss, or what else the field holds.
std::string TimeColumn(Time time) {
  if (time == BadTime) return "bad time";
  if (time < 0 || time > MaxTime) return std::to_string(time) + " s";
  return std::string(ClockText(time, true).View());
}

// The year column of a summer record: its year when it is a 1 January.
std::string YearColumn(Date yearStart) {
  if (const char* word = FixedDateWord(yearStart); *word != 0) return word;
  std::string date(CalendarDateText(yearStart).View());
  if (date.empty()) return "day " + std::to_string(yearStart);
  return date.compare(0, 6, "01.01.") == 0 ? date.substr(6) : date;
}

std::string SwitchText(const SwitchFacts& s) {
  std::string text = Format("%-11s %-8s", DateColumn(s.when.D).c_str(), TimeColumn(s.when.T).c_str());
  if (s.lastSunday == 1) text += " LASTSUNDAY";
  if (s.lastSunday > 1) text += Format(" flag %d", s.lastSunday);
  return text;
}

// The line with its trailing blanks taken off, and the line end.
std::string Line(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text + "\n";
}

class Listing : public Writer {
 public:
  explicit Listing(cli::OutputStream& out) : out_(out) {}

  void BeginFile(const FileInfo& file) override {
    if (files_++ > 0) out_.Put("\n");
    size_t size = RecordSize(file.kind);
    long long records = static_cast<long long>(file.size) / static_cast<long long>(size);
    long long more = static_cast<long long>(file.size) % static_cast<long long>(size);
    std::string what = file.kind == RecordKind::Som ? "summer" : file.kind == RecordKind::Tmz ? "TMZ zone" : "TZN zone";
    std::string heading = ScreenText(file.name) + ": ";
    if (records == 0 && more == 0) {
      heading += file.kind == RecordKind::Som ? "no summer records" : "no zone records (a zones table without zones)";
    } else {
      heading += std::to_string(records) + " " + what + (records == 1 ? " record" : " records") +
                 " of " + std::to_string(size) + " bytes";
      if (more > 0) heading += ", and " + std::to_string(more) + " bytes more";
    }
    out_.Put(Line(heading));
    if (records == 0) return;
    if (file.kind == RecordKind::Som) {
      out_.Put(Line(Format("%6s  %-7s  %-11s %5s  %-31s  %s", "record", "kind", "year", "value",
                           "summer switch", "winter switch")));
    } else {
      out_.Put(Line(Format("%6s %6s %11s  %-11s %14s", "record", "entry", "day", "date", "value")));
    }
  }

  void Zone(const ZoneFacts& zone, const std::string* header) override {
    for (int k = 1; k <= zone.used; ++k) {
      const EntryFacts& e = zone.entry[k - 1];
      std::string note;
      if (k == 1 && header != nullptr) note = ScreenText(cli::Remark(*header));
      if (!e.problem.empty()) note += (note.empty() ? "! " : "  ! ") + e.problem;
      out_.Put(Line(Format("%6d %6d %11d  %-11s %14s", zone.record, k, e.day, DateColumn(e.day).c_str(),
                           e.value.c_str()) +
                    "  " + note));
    }
    if (zone.used < zone.entries) {
      std::string entries = zone.used + 1 == zone.entries
                                ? std::to_string(zone.entries)
                                : std::to_string(zone.used + 1) + "-" + std::to_string(zone.entries);
      out_.Put(Line(Format("%6d %6s %11d  %-11s %14s  unused", zone.record, entries.c_str(), MaxDate,
                           "latest", "0")));
    }
  }

  void Year(const YearFacts& year) override {
    std::string note;
    for (const Problem& p : year.problems) {
      note += (note.empty() ? "! " : "; ") + (p.field.empty() ? p.why : p.field + ": " + p.why);
    }
    out_.Put(Line(Format("%6d  %-7s  %-11s %5d  %-31s  %-31s", year.record, YearKindName(year.kind),
                         YearColumn(year.fields.yearStart).c_str(), year.fields.value,
                         SwitchText(year.summer).c_str(), SwitchText(year.winter).c_str()) +
                  "  " + note));
  }

  std::string EndFile(const FileInfo&, int, bool) override { return ""; }

 private:
  cli::OutputStream& out_;
  int files_ = 0;
};

}  // namespace

std::unique_ptr<Writer> MakeListing(cli::OutputStream& out) { return std::make_unique<Listing>(out); }

}  // namespace popr::dump
