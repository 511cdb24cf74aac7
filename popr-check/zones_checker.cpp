/*
 * Follows the zone compiler through a zones table, event by event, and turns what popr does with
 * odd lines into findings. The format line comes first, since it sets how many entries a zone
 * holds. After it each header closes the zone before and opens a new one, and date lines and
 * stored values fill that zone's entries. Closing a zone reports what only the whole zone can
 * tell, such as changes past the limit, and queues its entries until popr reports the zone
 * written. Findings on a skipped one-character line and on a header without a value wait for a
 * later event to decide them.
 */
#include "popr-check/zones_checker.h"

#include "calendar/pictures.h"
#include "popr-check/date_text.h"
#include "text/strings.h"

namespace popr::check {

// Sets the format and the number of entries that StartZone sizes each zone by, so it has to run
// before the first header. The name is compared trimmed and in capitals, so 'tmz' with spaces
// around it raises no warning.
void ZonesChecker::FormatLine(const String& text, TableSpan read, RecordKind format) {
  Span span = Placed(read);
  CheckLength(span, text);
  format_ = format;
  entries_ = format == RecordKind::Tmz ? TmzZone::Entries : TznZone::Entries;
  lastLine_ = span.line;
  String named = StUpcase(Trim(text));
  if (named == "TMZ" || named == "TZN") return;
  std::string what = text.StartsWith('#') ? "the first line is a zone header, not"
                     : Trim(text).Empty() ? "the first line is empty, not"
                                          : "the first line " + Quote(text.View()) + " is not";
  std::string also = text.StartsWith('#') ? ", and the line as the first zone's header" : "";
  findings_.Warning(span.line, FindingKind::FirstLine,
                    what + " TMZ or TZN: popr takes the format TZN" + also,
                    {{"text", JsonText(text.View())}});
}

void ZonesChecker::ZoneLine(ZoneLineKind kind, const String& text, TableSpan read, uint16_t entry,
                            Date day, bool zoneStarted) {
  Span span = Placed(read);
  uint32_t line = read.Empty() ? lastLine_ : span.line;
  lastLine_ = line;
  // The line just skipped, which the table ends after: popr takes it as the
  // header of a zone all the same, '#' or not.
  bool lastLineTaken = kind == ZoneLineKind::Header && read.Empty() && lastSkipped_;
  lastSkipped_ = kind == ZoneLineKind::Skipped;
  // The held finding goes out now, unless this event takes that same line as the table's first
  // header: then the warning that the table ends after this line stands in its place. With a zone
  // already started the held finding is given and that warning is not.
  if (shortLine_ && !(lastLineTaken && !zoneStarted)) findings_.Add(std::move(*shortLine_));
  shortLine_.reset();
  if (!read.Empty()) CheckLength(span, text);
  switch (kind) {
    case ZoneLineKind::Skipped: {
      String trimmed = Trim(text);
      if (trimmed.len != 1 || text.StartsWith(';')) break;
      std::string what = trimmed.StartsWith('#')
                             ? "a '#' alone is no zone header (it needs a character after it)"
                             : "a single character, " + Quote(trimmed.View()) + ", on its line";
      shortLine_ = Diagnostic{line, 0, Severity::Warning, FindingKind::ShortLine,
                              what + ": popr skips the line", {{"text", JsonText(text.View())}}};
      break;
    }
    case ZoneLineKind::Header:
      // This must come before StartZone, which clears zone_ and with it the replaced lines and the
      // limit message that EndZone reports.
      EndZone();
      if (text.StartsWith('#') && !lastLineTaken) {
        StartZone(line, text);
        ValueDue(line, "zone header");
        break;
      }
      // The table ends after this line, which popr takes as a header.
      if (!zoneStarted) {
        findings_.Warning(line, FindingKind::NoValue,
                          "the table ends after this line, with no value: popr takes the line as "
                          "a zone header and writes a zone with the value 0",
                          {{"text", JsonText(text.View())}});
      } else if (!read.Empty()) {
        findings_.Warning(line, FindingKind::NoValue,
                          "the table ends after this date line, with no value: popr drops it",
                          {{"text", JsonText(text.View())}});
      }
      StartZone(line, text);
      ValueDue(line, "line", true);
      break;
    case ZoneLineKind::DateLine:
      if (!zoneStarted) {
        findings_.Warning(line, FindingKind::Dropped,
                          "the date line " + Quote(text.View()) +
                              " comes before the first zone header: popr drops it, with its value",
                          {{"text", JsonText(text.View())}});
        ValueDue(line, "date line", true);
        break;
      }
      // A date line normally gets the entry after the one filled last: after a value in entry 2
      // comes a date for entry 3. The same number again means that the zone is full.
      if (entry == lastValueEntry_) {
        // Past the limit: the line replaces the entry the value before filled.
        if (zone_.replacing.empty()) zone_.firstReplaced = zone_.entryLines[entry - 1];
        zone_.replacing.push_back(line);
      }
      CheckDate(line, text, day);
      zone_.stored[entry - 1].day = day;
      // Overwritten only now, after the first replacement above has read which line's change the
      // entry held.
      zone_.entryLines[entry - 1] = line;
      ValueDue(line, "date line");
      break;
  }
}

// Gives at most one of the findings bad, repeated and unsorted for a date, tested in that order. A
// bad date returns before lastDate changes, so the next date is compared with the last one that
// converted.
void ZonesChecker::CheckDate(uint32_t line, const String& text, Date day) {
  if (day == BadDate) {
    findings_.Warning(line, FindingKind::BadDate,
                      "the date " + Quote(text.View()) + " does not convert (" + WhyNotADate(text) +
                          "): popr stores a bad date (-1)",
                      {{"text", JsonText(text.View())}, {"stored", JsonNumber(BadDate)}});
    return;
  }
  RunYear(line, text, day);
  if (uint32_t earlier = dates_.Note(day, line); earlier != 0) {
    Repeated(line, "date", DateText(day), earlier, "entries");
  } else if (zone_.lastDate != BadDate && day < zone_.lastDate) {
    std::string date = DateText(day), before = DateText(zone_.lastDate);
    findings_.Warning(line, FindingKind::Unsorted,
                      Text({"the date ", date, " comes before ", LineOf(zone_.lastDateLine), "'s ",
                            before, ": popr stores the dates in the order they stand"}),
                      {{"date", JsonText(date)},
                       {"earlier_line", JsonNumber(zone_.lastDateLine)},
                       {"earlier_date", JsonText(before)}});
  }
  // Moved on even after an unsorted date, so a date is held against the one before it and not
  // against the latest so far: with 1990, 1980, 1985 only 1980 is reported as unsorted.
  zone_.lastDate = day;
  zone_.lastDateLine = line;
}

// After a header the outcome is still open, so its line is kept for FinishTable; after other lines
// the stored 0 is reported at once. A header is told by the exact words that ZoneLine gives to
// ValueDue, so the two places must change together.
void ZonesChecker::NoValue(uint32_t dueLine, const char* what, bool) {
  if (std::string_view(what) == "zone header") {
    // Whether popr writes the zone is known once the reading has ended.
    headerWithoutValue_ = dueLine;
    return;
  }
  findings_.Warning(dueLine, FindingKind::NoValue,
                    std::string("the table ends after this ") + what +
                        ", with no value: popr stores the value 0",
                    {{"stored", JsonNumber(0)}});
}

// Keeps the value as the single that a record holds. The test on inZone_ and entry guards the
// index and keeps a value that comes before the first header out of the copy.
void ZonesChecker::ValueStored(uint16_t entry, long double stored, TableSpan span) {
  TableChecker::ValueStored(entry, stored, span);
  lastValueEntry_ = entry;
  if (inZone_ && entry >= 1 && entry <= entries_) zone_.stored[entry - 1].value = static_cast<float>(stored);
}

void ZonesChecker::LimitMessage(uint16_t, uint32_t line) {
  if (inZone_ && zone_.firstLimit == 0) {
    zone_.firstLimit = LastValueLine();
    zone_.firstLimitNumber = line;
  }
}

// popr may report a zone written after the next header has closed it here, or while it is still
// open. The oldest closed zone is taken first, which keeps the records in table order, and the
// open zone's entries are taken only when none waits.
void ZonesChecker::ZoneWritten() {
  ++zonesWritten_;
  if (!unwritten_.empty()) {
    written_.push_back(std::move(unwritten_.front()));
    unwritten_.pop_front();
  } else {
    written_.push_back(zone_.stored);
  }
}

// Gives each entry the latest date and the value 0, then entry 1 the earliest date, so entries
// that the table does not fill keep MaxDate and 0. Entry 1 counts as filled by the header line.
void ZonesChecker::StartZone(uint32_t line, const String& text) {
  // The zone before has ended, and with it what may come late for it.
  findings_.SettledBefore(line);
  inZone_ = true;
  ++zonesStarted_;
  zone_ = Zone{};
  dates_.Clear();
  zone_.line = line;
  zone_.name = Quote(text.View(), 30);
  zone_.header = std::string(text.View());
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
    // One change is lost for each replacing line: with three of them the entry's own change and
    // the first two replacements go, and the third survives.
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
    findings_.Warning(zone_.replacing.front(), FindingKind::Overflow, text,
                      {{"zone", JsonText(zone_.header)},
                       {"entries", JsonNumber(entries_)},
                       {"replaced_line", JsonNumber(zone_.firstReplaced)},
                       {"lost", JsonNumber(lost)},
                       {"kept_line", JsonNumber(zone_.replacing.back())}});
  } else if (zone_.firstLimit != 0) {
    findings_.Note(zone_.firstLimit, FindingKind::FullZone,
                   Text({"the zone ", zone_.name, " reaches its limit of ", limit,
                         " entries: popr prints 'Error: Number of Time Changes for Zone is LIMITED to ",
                         limit, "! (Line ", std::to_string(zone_.firstLimitNumber),
                         ")' here, though nothing is lost"}),
                   {{"zone", JsonText(zone_.header)},
                    {"entries", JsonNumber(entries_)},
                    {"message_line", JsonNumber(zone_.firstLimitNumber)}});
  }
  unwritten_.push_back(zone_.stored);
}

void ZonesChecker::FinishTable() {
  if (headerWithoutValue_ != 0) {
    // The last zone is written at the end of the table unless the table
    // ended right after its header, when popr takes the zone before as the
    // last one written.
    bool written = zonesWritten_ == zonesStarted_;
    findings_.Warning(headerWithoutValue_, FindingKind::NoValue,
                      written ? "the table ends after this zone header, with no value: popr "
                                "stores the value 0"
                              : "the table ends after this zone header, with no value: popr "
                                "writes no record for this zone",
                      {{"written", written ? "true" : "false"}});
  }
  // No header follows the last zone to close it, so it is closed here.
  EndZone();
}

// With no event left to turn the held line into a header, its finding stands.
void ZonesChecker::ReadingEnded() {
  if (shortLine_) findings_.Add(std::move(*shortLine_));
  shortLine_.reset();
}

}  // namespace popr::check
