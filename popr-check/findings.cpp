#include "popr-check/findings.h"

#include <algorithm>

namespace popr::check {

const FindingKindInfo FindingKinds[FindingKindCount] = {
    {"line-ends", "no carriage return in the file, or line feeds alone among carriage returns"},
    {"eof-mark", "an end-of-file mark (Ctrl-Z) before the end of the file"},
    {"long-line", "a line longer than 255 characters, which popr cuts"},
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
    {"range", "a whole number outside -128..127 (popr stops with error 201)"},
    {"too-large", "a value too large for single precision (popr stops with error 205)"},
    {"second-value", "a remark after a value that looks like a second value"},
    {"long-value", "a value longer than popr reads of a number"},
    {"bad-year", "a summer year line that is not four digits"},
    {"short-block", "a summer block cut short by the end of the table"},
    {"block-gap", "an empty or comment line where a switch line is due"},
    {"short-switch", "a switch line shorter than its 16 columns"},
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

std::string FormatDiagnostic(const std::string& file, const Diagnostic& diagnostic) {
  static const char* const severities[] = {"note", "warning", "error"};
  return file + ":" + std::to_string(diagnostic.line) + ": " +
         severities[static_cast<int>(diagnostic.severity)] + ": " + diagnostic.text + " [" +
         diagnostic.Name() + "]";
}

std::vector<Diagnostic> Findings::InLineOrder() const {
  std::vector<Diagnostic> sorted = diagnostics_;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; });
  return sorted;
}

}  // namespace popr::check
