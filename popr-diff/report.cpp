/*
 * Turns differences that are already computed into text, either aligned lines for reading or one
 * JSON object each. The listing splits each difference into subject, field and rest, measures all
 * of them, and then pads and joins; JSON needs no such first pass and is built from one difference
 * alone. Both forms rely on the same conventions in a difference: 0 for a record or year that is
 * not there, and an empty string for a value that is not there.
 */
#include "popr-diff/report.h"

#include <algorithm>

#include "calendar/date_text.h"
#include "cli/display_text.h"

namespace popr::diff {

namespace {

// What a difference is about: its zone, or its summer year.
std::string Subject(const Difference& d) {
  if (d.kind != RecordKind::Som) {
    // The new record number wins when both sides have one; the old one serves for a zone found
    // only in the old file, whose new number is 0.
    return d.zone.empty() ? "record " + std::to_string(d.newRecord != 0 ? d.newRecord : d.oldRecord) : d.zone;
  }
  return d.year != 0 ? std::to_string(d.year) : "bad year";
}

// The new value comes first. With 4 now and nothing before, the text is "4 (was none)".
std::string WasText(const std::string& is, const std::string& was) {
  return (is.empty() ? "none" : is) + " (was " + (was.empty() ? "none" : was) + ")";
}

// The second field of a line, aligned among the lines of one kind, and the
// rest after it.
struct Parts {
  std::string subject, field, rest;
};

// The colon belongs to the field here, so it counts towards the width that ListingLines aligns.
// Changes with nothing more to tell leave the rest empty, and ListingLines then adds no space
// after the field.
Parts PartsOf(const Difference& d) {
  switch (d.change) {
    case Change::Corrections: return {Subject(d), DaysText(d.first, d.last) + ":", WasText(d.newValue, d.oldValue)};
    case Change::Entry: return {Subject(d), "entry " + std::to_string(d.entry) + ":", WasText(d.newValue, d.oldValue)};
    case Change::ByEntry:
    case Change::Form: return {Subject(d), "note:", d.note};
    case Change::ZoneOnlyOld:
      return {Subject(d), "only in the old file", "(record " + std::to_string(d.oldRecord) + ")"};
    case Change::ZoneOnlyNew:
      return {Subject(d), "only in the new file", "(record " + std::to_string(d.newRecord) + ")"};
    case Change::Renumbered: return {Subject(d), "now", WasText(d.newValue, d.oldValue)};
    case Change::YearOnlyOld: return {Subject(d), "only in the old file", ""};
    case Change::YearOnlyNew: return {Subject(d), "only in the new file", ""};
    case Change::Saving: return {Subject(d), "saving", WasText(d.newValue, d.oldValue)};
    case Change::SummerSwitch: return {Subject(d), "summer switch", WasText(d.newValue, d.oldValue)};
    case Change::WinterSwitch: return {Subject(d), "winter switch", WasText(d.newValue, d.oldValue)};
    case Change::FileOnlyOld: return {d.oldFile, "only in the old folder", ""};
    case Change::FileOnlyNew: return {d.newFile, "only in the new folder", ""};
  }
  return {};
}

// The width is measured on the text as the screen shows it, but the text itself comes back
// unconverted. Text already wide enough is left whole, never cut.
std::string Padded(std::string text, size_t width) {
  size_t shown = cli::ScreenText(text).size();
  if (shown < width) text.append(width - shown, ' ');
  return text;
}

// Corrections and savings go out as bare JSON numbers, so their value strings must already be
// valid numbers. Values of other changes, entries included, are quoted.
std::string JsonValue(const Difference& d, const std::string& value) {
  if (value.empty()) return "null";
  bool number = d.change == Change::Corrections || d.change == Change::Saving;
  return number ? value : cli::JsonString(value);
}

}  // namespace

// The order of the tests matters: the run open at both ends must be caught before either half-open
// form, or it would read "until" its last day.
std::string DaysText(popr::Date first, popr::Date last) {
  if (first == MinDate && last == MaxDate) return "always";
  if (first == MinDate) return "until " + DayText(last);
  if (last == MaxDate) return "from " + DayText(first);
  if (first == last) return "on " + DayText(first);
  return DayText(first) + " to " + DayText(last);
}

// Takes two passes, since no line can be padded before the widest subject is known. The extra 1 is
// for the colon: with Moscow and Rio the width is 7, and "Rio:" gets three spaces.
std::vector<std::string> ListingLines(const std::vector<Difference>& differences) {
  std::vector<Parts> parts;
  size_t subjectWidth = 0, fieldWidth = 0;
  for (const Difference& d : differences) {
    parts.push_back(PartsOf(d));
    subjectWidth = std::max(subjectWidth, cli::ScreenText(parts.back().subject).size() + 1);
    if (d.change == Change::Corrections) fieldWidth = std::max(fieldWidth, parts.back().field.size());
  }
  std::vector<std::string> lines;
  for (size_t k = 0; k < parts.size(); ++k) {
    const Parts& p = parts[k];
    // Just the day ranges line up with each other. "from 26.10.2014:" has 16 characters and
    // "01.01.1870 to 31.12.1905:" has 25, so the first gets nine spaces when both are listed.
    std::string field = differences[k].change == Change::Corrections ? Padded(p.field, fieldWidth) : p.field;
    std::string line = Padded(cli::ScreenText(p.subject) + ":", subjectWidth) + " " + field;
    if (!p.rest.empty()) line += " " + cli::ScreenText(p.rest);
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> FolderListingLines(const std::string& oldFile, const std::string& newFile,
                                            const std::vector<Difference>& differences) {
  if (differences.empty()) return {};
  std::vector<std::string> lines = {newFile + " (against " + oldFile + "):"};
  for (const std::string& line : ListingLines(differences)) lines.push_back("  " + line);
  return lines;
}

// Keys that do not apply are mostly written as null, so a script finds them on each line of a
// kind; "entry" and "note" are left out instead.
std::string JsonLine(const Difference& d) {
  auto number = [](int value) { return value != 0 ? std::to_string(value) : std::string("null"); };
  std::string line = "{\"old_file\":" + cli::JsonString(d.oldFile) + ",\"new_file\":" + cli::JsonString(d.newFile) +
                     ",\"kind\":\"" + KindName(d.kind) + "\",\"change\":\"" + ChangeName(d.change) + "\"";
  if (d.kind == RecordKind::Som) {
    line += ",\"year\":" + number(d.year);
  } else {
    line += ",\"zone\":" + (d.zone.empty() ? "null" : cli::JsonString(d.zone)) +
            ",\"old_record\":" + number(d.oldRecord) + ",\"new_record\":" + number(d.newRecord);
  }
  if (d.hasDays) {
    line += ",\"first_day\":" + std::to_string(d.first) + ",\"first_date\":" + JsonDate(d.first) +
            ",\"last_day\":" + std::to_string(d.last) + ",\"last_date\":" + JsonDate(d.last);
  } else {
    line += ",\"first_day\":null,\"first_date\":null,\"last_day\":null,\"last_date\":null";
  }
  if (d.change == Change::Entry) line += ",\"entry\":" + std::to_string(d.entry);
  line += ",\"old\":" + JsonValue(d, d.oldValue) + ",\"new\":" + JsonValue(d, d.newValue);
  if (!d.note.empty()) line += ",\"note\":" + cli::JsonString(d.note);
  return line + "}";
}

}  // namespace popr::diff
