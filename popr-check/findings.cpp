/*
 * Names the kinds of findings, formats a finding as a line of text or a JSON object, and puts
 * findings into the order of their lines. Findings::Add keeps each one in pending_, near its place
 * where that is cheap, and SettledBefore hands those of finished lines to take_. The flag
 * unordered_ links the two: Add sets it when it gives up finding a place, and SettledBefore then
 * sorts before it hands anything on. The formatters append to the caller's string and add no line
 * feed.
 */
#include "popr-check/findings.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "cli/display_text.h"
#include "popr-check/ranges.h"
#include "popr-check/table_bytes.h"
#include "text/short_string.h"
#include "translator/line_rules.h"

namespace popr::check {

// The entries stand in the order of FindingKind, since FindingKindNamed turns an index straight
// into a kind; a new kind must take the same place in both.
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

// The name must match exactly, case included; an unknown one gives nullopt.
std::optional<FindingKind> FindingKindNamed(std::string_view name) {
  for (size_t k = 0; k < FindingKindCount; ++k) {
    if (name == FindingKinds[k].name) return static_cast<FindingKind>(k);
  }
  return std::nullopt;
}

// The raw text is not escaped here: quoted makes AppendJson do that when it writes the value.
ValueView JsonText(std::string_view raw) {
  ValueView view("");
  view.text = raw;
  view.quoted = true;
  return view;
}

// The number stays a number until a JsonValue is made of the view, and only then becomes digits.
ValueView JsonNumber(long long number) {
  ValueView view("");
  view.isNumber = true;
  view.number = number;
  return view;
}

JsonValue::JsonValue(const ValueView& view)
    : text(view.isNumber ? std::to_string(view.number) : std::string(view.text)), quoted(view.quoted) {}

// Adds up the sizes first, so that the text gets its full length at once and the parts are copied
// into place without growing it.
std::string Text(std::initializer_list<std::string_view> parts) {
  size_t size = 0;
  for (std::string_view part : parts) size += part.size();
  std::string text(size, '\0');
  char* at = text.data();
  for (std::string_view part : parts) {
    std::memcpy(at, part.data(), part.size());
    at += part.size();
  }
  return text;
}

const char* SeverityName(Severity severity) {
  // Indexed by the value of Severity, as is the list in AppendDiagnostic; both must keep the order
  // of the enumeration.
  static const char* const names[] = {"note", "warning", "error"};
  return names[static_cast<int>(severity)];
}

namespace {

// Where the first control character (codes 0 to 31 and 127) of text stands
// from from on, or its size when there is none: sixteen bytes at a time
// with SSE2, for the messages that hold none.
size_t ControlAt(std::string_view text, size_t from) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const __m128i lastControl = _mm_set1_epi8(0x1F), del = _mm_set1_epi8(0x7F);
  size_t k = from;
  for (; k + 16 <= text.size(); k += 16) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + k));
    // SSE2 has no unsigned comparison of bytes, so a byte is at most 0x1F when its minimum with
    // 0x1F is the byte itself: 0x09 stays 0x09 and matches, 0xE4 becomes 0x1F and does not. A
    // signed comparison would take 0xE4 for a negative number and so for a control character.
    __m128i control = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(chunk, lastControl), chunk),
                                   _mm_cmpeq_epi8(chunk, del));
    // The mask has one bit a byte, the lowest for the first: a control character in the third byte
    // gives binary 100, whose two trailing zeros are its offset.
    if (auto bits = static_cast<uint32_t>(_mm_movemask_epi8(control)); bits != 0) {
      return k + static_cast<size_t>(std::countr_zero(bits));
    }
  }
  while (k < text.size() && bytes[k] >= 0x20 && bytes[k] != 0x7F) ++k;
  return k;
}

void AppendNumber(std::string& out, uint32_t number) {
  // Ten digits hold the largest uint32_t, 4294967295. They are filled from the end backwards, and
  // the loop runs at least once so that 0 gives "0".
  char digits[10];
  char* end = digits + sizeof digits;
  char* at = end;
  do {
    *--at = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  out.append(at, end);
}

}  // namespace

void AppendDiagnostic(std::string& out, std::string_view file, const Diagnostic& diagnostic) {
  static constexpr std::string_view severities[] = {": note: ", ": warning: ", ": error: "};
  out += file;
  out += ':';
  AppendNumber(out, diagnostic.line);
  out += severities[static_cast<int>(diagnostic.severity)];
  // The messages quote what they show; here nothing of a table can break
  // the line all the same.
  std::string_view text = diagnostic.text;
  // Each pass copies the stretch up to the next control character and escapes that one. For "a", a
  // tab and "b" it copies "a", escapes the tab, goes on from 2, copies "b" and stops as ControlAt
  // gives the size.
  for (size_t plain = 0; plain <= text.size();) {
    size_t control = ControlAt(text, plain);
    out.append(text, plain, control - plain);
    if (control == text.size()) break;
    AppendEscape(out, static_cast<uint8_t>(text[control]));
    plain = control + 1;
  }
  out += " [";
  out += diagnostic.Name();
  out += ']';
}

std::string FormatDiagnostic(const std::string& file, const Diagnostic& diagnostic) {
  std::string line;
  AppendDiagnostic(line, file, diagnostic);
  return line;
}

void AppendJson(std::string& out, std::string_view file, const Diagnostic& diagnostic) {
  out += "{\"file\":";
  cli::AppendJsonString(out, file);
  out += ",\"line\":";
  AppendNumber(out, diagnostic.line);
  out += ",\"column\":";
  // Column 0 stands for no column and becomes null.
  if (diagnostic.column != 0) {
    AppendNumber(out, diagnostic.column);
  } else {
    out += "null";
  }
  out += ",\"severity\":\"";
  out += SeverityName(diagnostic.severity);
  out += "\",\"kind\":\"";
  out += diagnostic.Name();
  out += "\",\"message\":";
  cli::AppendJsonString(out, diagnostic.text);
  out += ",\"values\":{";
  for (size_t k = 0; k < diagnostic.values.size(); ++k) {
    const NamedValue& named = diagnostic.values[k];
    if (k > 0) out += ',';
    out += '"';
    out += named.name;
    out += "\":";
    // An unquoted value goes out as it stands, so its text must already be valid JSON, as the
    // digits of a JsonNumber are. Names are not escaped either and must need no escaping.
    if (named.value.quoted) {
      cli::AppendJsonString(out, named.value.text);
    } else {
      out += named.value.text;
    }
  }
  out += "}}";
}

void Findings::Add(Diagnostic diagnostic) {
  // Dropped before the finding is stored, so that pending_ does not carry values nobody asked for.
  if (!withValues_) diagnostic.values.clear();
  auto at = pending_.end();
  for (size_t k = 0; k < NearPlaces && at != pending_.begin() && (at - 1)->line > diagnostic.line; ++k) {
    --at;
  }
  // Still no place after NearPlaces steps: the finding goes to the end, and the sort is left to
  // SettledBefore.
  if (at != pending_.begin() && (at - 1)->line > diagnostic.line) {
    unordered_ = true;
    at = pending_.end();
  }
  pending_.insert(at, std::move(diagnostic));
}

// Hands on the findings of lines before the given one, in order, and keeps the rest. The caller
// must be done with those lines: a finding added for one of them later would reach take_ after
// findings of later lines.
void Findings::SettledBefore(uint32_t line) {
  // Of one line, those that came first stay first, wherever they were put.
  if (unordered_) {
    std::stable_sort(pending_.begin(), pending_.end(),
                     [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; });
    unordered_ = false;
  }
  size_t settled = 0;
  while (settled < pending_.size() && pending_[settled].line < line) {
    take_(std::move(pending_[settled]));
    ++settled;
  }
  // Erased in one go after the loop, so the findings that stay are moved up once and not for each
  // one handed on.
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(settled));
}

}  // namespace popr::check
