// The findings of a zones table, from the zone compiler's events.

#include "calendar/pictures.h"
#include "popr-check/date_text.h"
#include "popr-check/table_checker.h"
#include "text/strings.h"

namespace popr::check {

namespace {

std::string LineOf(uint32_t line) { return "line " + std::to_string(line); }

}  // namespace

void ZonesChecker::FormatLine(const String& text, bool tmz) {
  Span span = Took();
  CheckLength(span, text);
  tmz_ = tmz;
  entries_ = tmz ? 20 : 10;
  lastLine_ = span.line;
  String format = StUpcase(Trim(text));
  if (format == "TMZ" || format == "TZN") return;
  std::string what = text.StartsWith('#') ? "the first line is a zone header, not"
                     : Trim(text).Empty() ? "the first line is empty, not"
                                          : "the first line " + Quote(text.View()) + " is not";
  std::string also = text.StartsWith('#') ? ", and the line as the first zone's header" : "";
  findings_.Warning(span.line, "first-line",
                    what + " TMZ or TZN: popr takes the format TZN" + also);
}

void ZonesChecker::ZoneLine(ZoneLineKind kind, const String& text, uint16_t entry, Date day) {
  Span span = Took();
  bool read = span.start != span.end;
  uint32_t line = read ? span.line : lastLine_;
  lastLine_ = line;
  if (read) CheckLength(span, text);
  switch (kind) {
    case ZoneLineKind::Skipped: {
      String trimmed = Trim(text);
      if (trimmed.len != 1 || text.StartsWith(';')) break;
      if (trimmed.StartsWith('#')) {
        findings_.Warning(line, "short-line",
                          "a '#' alone is no zone header (it needs a character after it): popr "
                          "skips the line");
      } else {
        findings_.Warning(
            line, "short-line",
            "a single character, " + Quote(trimmed.View()) + ", on its line: popr skips the line");
      }
      break;
    }
    case ZoneLineKind::Header:
      EndZone();
      StartZone(line, text);
      ValueDue(line, "zone header");
      break;
    case ZoneLineKind::EndHeader: {
      bool zoneBefore = inZone_;
      EndZone();
      if (!zoneBefore) {
        findings_.Warning(line, "no-value",
                          "the table ends after this line, with no value: popr takes the line as "
                          "a zone header and writes a zone with the value 0");
      } else if (read) {
        findings_.Warning(line, "no-value",
                          "the table ends after this date line, with no value: popr drops it");
      }
      StartZone(line, text);
      ValueDue(line, "line", true);
      break;
    }
    case ZoneLineKind::Change:
    case ZoneLineKind::Replacing:
      if (kind == ZoneLineKind::Replacing) {
        if (zone_.replacing.empty()) zone_.firstReplaced = zone_.entryLines[entry - 1];
        zone_.replacing.push_back(line);
      }
      CheckDate(line, text, day);
      zone_.stored[entry - 1].day = day;
      zone_.entryLines[entry - 1] = line;
      ValueDue(line, "date line");
      break;
    case ZoneLineKind::Dropped:
      findings_.Warning(line, "dropped",
                        "the date line " + Quote(text.View()) +
                            " comes before the first zone header: popr drops it, with its value");
      ValueDue(line, "date line", true);
      break;
  }
}

void ZonesChecker::CheckDate(uint32_t line, const String& text, Date day) {
  if (day == BadDate) {
    findings_.Warning(line, "bad-date",
                      "the date " + Quote(text.View()) + " does not convert (" + WhyNotADate(text) +
                          "): popr stores a bad date (-1)");
    return;
  }
  std::string yearField;
  if (TakesTheRunYear(text, yearField)) {
    findings_.Warning(line, "run-year",
                      "the year " + Quote(yearField) +
                          " stands for the year of the run: popr stores " + DateText(day) +
                          " when run in " + std::to_string(DefaultYear));
  }
  if (auto earlier = zone_.dates.find(day); earlier != zone_.dates.end()) {
    findings_.Warning(line, "repeated",
                      "the date " + DateText(day) + " repeats " + LineOf(earlier->second) +
                          "'s: popr stores both entries");
  } else if (zone_.lastDate != BadDate && day < zone_.lastDate) {
    findings_.Warning(line, "unsorted",
                      "the date " + DateText(day) + " comes before " + LineOf(zone_.lastDateLine) +
                          "'s " + DateText(zone_.lastDate) +
                          ": popr stores the dates in the order they stand");
  }
  zone_.dates.emplace(day, line);
  zone_.lastDate = day;
  zone_.lastDateLine = line;
}

void ZonesChecker::NoValue(uint32_t dueLine, const char* what) {
  findings_.Warning(dueLine, "no-value",
                    std::string("the table ends after this ") + what +
                        ", with no value: popr stores the value 0");
}

void ZonesChecker::ValueStored(uint16_t entry, long double stored) {
  TableChecker::ValueStored(entry, stored);
  if (inZone_ && entry >= 1 && entry <= entries_) zone_.stored[entry - 1].value = stored;
}

void ZonesChecker::LimitMessage(uint16_t, uint32_t line) {
  if (inZone_ && zone_.firstLimit == 0) {
    zone_.firstLimit = LastValueLine();
    zone_.firstLimitNumber = line;
  }
}

void ZonesChecker::ZoneWritten() {
  if (!unwritten_.empty()) {
    written_.push_back(std::move(unwritten_.front()));
    unwritten_.pop_front();
  } else {
    written_.push_back(zone_.stored);
  }
}

void ZonesChecker::StartZone(uint32_t line, const String& text) {
  inZone_ = true;
  zone_ = Zone{};
  zone_.line = line;
  zone_.name = Quote(text.View(), 30);
  zone_.stored.assign(entries_, StoredEntry{MaxDate, 0});
  zone_.stored[0].day = MinDate;
  zone_.entryLines.assign(entries_, 0);
  zone_.entryLines[0] = line;
}

void ZonesChecker::EndZone() {
  if (!inZone_) return;
  inZone_ = false;
  std::string limit = std::to_string(entries_);
  if (!zone_.replacing.empty()) {
    size_t lost = zone_.replacing.size();
    std::string text = "the zone " + zone_.name + " has more changes than its " + limit +
                       " entries hold: this change replaces the zone's last entry, " +
                       LineOf(zone_.firstReplaced) + "'s change";
    if (lost == 1) {
      text += ", which is lost";
    } else {
      text += ", and each change after it replaces the one before; " + std::to_string(lost) +
              " changes are lost and only the last, " + LineOf(zone_.replacing.back()) +
              "'s, survives";
    }
    findings_.Warning(zone_.replacing.front(), "overflow", text);
  } else if (zone_.firstLimit != 0) {
    findings_.Note(zone_.firstLimit, "full-zone",
                   "the zone " + zone_.name + " reaches its limit of " + limit +
                       " entries: popr prints 'Error: Number of Time Changes for Zone is "
                       "LIMITED to " +
                       limit + "! (Line " + std::to_string(zone_.firstLimitNumber) +
                       ")' here, though nothing is lost");
  }
  unwritten_.push_back(zone_.stored);
}

void ZonesChecker::FinishTable() { EndZone(); }

}  // namespace popr::check
