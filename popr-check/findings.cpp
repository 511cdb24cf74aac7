#include "popr-check/findings.h"

#include <algorithm>

#include "cli/display_text.h"
#include "popr-check/ranges.h"
#include "popr-check/table_bytes.h"
#include "text/short_string.h"
#include "translator/line_rules.h"

namespace popr::check {

const FindingKindInfo FindingKinds[FindingKindCount] = {
    {"line-ends", "no carriage return in the file, or line feeds alone among carriage returns"},
    {"eof-mark", "an end-of-file mark (Ctrl-Z) before the end of the file"},
    {"long-line",
     "a line longer than " + std::to_string(String::Capacity) + " characters, which popr cuts"},
    {"first-line", "a first line other than TMZ or TZN"},
    {"short-line", "a line of one character, which popr skips"},
    {"dropped", "a date line before the first zone header"},
    {"bad-date", "a date that does not convert, stored as a bad date (-1)"},
    {"run-year", "a year 0000, blank or unreadable: the year of the run is taken"},
    {"unsorted", "a date or year not after the one before it"},
    {"repeated", "a date or year that repeats an earlier one"},
    {"overflow", "a zone with more changes than its record holds"},
    {"full-zone", "a zone at its limit, where popr prints its limit message (note)"},
    {"no-value", "nothing where a zone's value is due"},
    {"bad-value", "a value that is not a number (popr stops with error 106)"},
    {"range", "a whole number outside " + WholeRange() + " (popr stops with error 201)"},
    {"too-large", "a value too large for single precision (popr stops with error 205)"},
    {"second-value", "a remark after a value that looks like a second value"},
    {"long-value", "a value longer than popr reads of a number"},
    {"bad-year", "a summer year line that is not four digits"},
    {"short-block", "a summer block cut short by the end of the table"},
    {"block-gap", "an empty or comment line where a switch line is due"},
    {"short-switch",
     "a switch line shorter than its " + std::to_string(SwitchLineColumns) + " columns"},
    {"bad-time", "a switch time out of range (-1) or unreadable (taken as 00:00)"},
    {"switch-year", "a switch date outside its block's year"},
    {"switch-order", "a summer switch not before the winter switch"},
    {"last-sunday", "LASTSUNDAY on a date that is not the last Sunday, or missing on one"},
    {"keyword", "text after the switch time that is not LASTSUNDAY"},
};

std::optional<FindingKind> FindingKindNamed(std::string_view name) {
  for (size_t k = 0; k < FindingKindCount; ++k) {
    if (name == FindingKinds[k].name) return static_cast<FindingKind>(k);
  }
  return std::nullopt;
}

std::string JsonText(std::string_view raw) { return cli::JsonString(raw); }

std::string JsonNumber(long long number) { return std::to_string(number); }

const char* SeverityName(Severity severity) {
  static const char* const names[] = {"note", "warning", "error"};
  return names[static_cast<int>(severity)];
}

std::string FormatDiagnostic(const std::string& file, const Diagnostic& diagnostic) {
  std::string line = file + ":" + std::to_string(diagnostic.line) + ": " +
                     SeverityName(diagnostic.severity) + ": ";
  // The messages quote what they show; here nothing of a table can break
  // the line all the same.
  for (char c : diagnostic.text) {
    auto u = static_cast<uint8_t>(c);
    if (u < 0x20 || u == 0x7F) {
      AppendEscape(line, u);
    } else {
      line += c;
    }
  }
  return line + " [" + diagnostic.Name() + "]";
}

std::string FormatJson(const std::string& file, const Diagnostic& diagnostic) {
  std::string json = "{\"file\":" + JsonText(file) + ",\"line\":" + std::to_string(diagnostic.line) +
                     ",\"column\":" + (diagnostic.column != 0 ? std::to_string(diagnostic.column) : "null") +
                     ",\"severity\":\"" + SeverityName(diagnostic.severity) + "\",\"kind\":\"" +
                     diagnostic.Name() + "\",\"message\":" + JsonText(diagnostic.text) + ",\"values\":{";
  for (size_t k = 0; k < diagnostic.values.size(); ++k) {
    if (k > 0) json += ",";
    json += std::string("\"") + diagnostic.values[k].first + "\":" + diagnostic.values[k].second;
  }
  return json + "}}";
}

std::vector<Diagnostic> Findings::InLineOrder() const {
  std::vector<Diagnostic> sorted = diagnostics_;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; });
  return sorted;
}

}  // namespace popr::check
