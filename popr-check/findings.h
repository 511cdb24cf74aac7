// The findings of a check: one diagnostic per finding, at its editor line,
// with a severity and its kind, which --ignore names.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace popr::check {

// error: popr stops on it, or reads the file in a way nobody can intend.
// warning: popr takes it silently, though it is probably not what was meant.
// note: worth knowing, harmless; it does not count for the exit status.
enum class Severity : uint8_t { Note, Warning, Error };

// The kinds of finding, in the order --help and the manual list them.
enum class FindingKind : uint8_t {
  LineEnds,
  EofMark,
  LongLine,
  FirstLine,
  ShortLine,
  Dropped,
  BadDate,
  RunYear,
  Unsorted,
  Repeated,
  Overflow,
  FullZone,
  NoValue,
  BadValue,
  Range,
  TooLarge,
  SecondValue,
  LongValue,
  BadYear,
  ShortBlock,
  BlockGap,
  ShortSwitch,
  BadTime,
  SwitchYear,
  SwitchOrder,
  LastSunday,
  Keyword,
};
inline constexpr size_t FindingKindCount = static_cast<size_t>(FindingKind::Keyword) + 1;

// A kind's name, as --ignore takes it, and what it is about (for --help).
struct FindingKindInfo {
  std::string_view name;
  std::string about;
};
// Indexed by FindingKind.
extern const FindingKindInfo FindingKinds[FindingKindCount];
inline std::string_view NameOf(FindingKind kind) { return FindingKinds[static_cast<size_t>(kind)].name; }
std::optional<FindingKind> FindingKindNamed(std::string_view name);

// A value a message quotes, for --json: what a script reads instead of the
// prose. A checker hands each as a ValueView of what it holds: a text of
// the table, which becomes a JSON string only when the finding is written
// as JSON; a number; or null, true or false, JSON as written. A finding
// that keeps its values (Findings' withValues) keeps a JsonValue of each;
// the views live no longer than the statement that hands them.
struct ValueView {
  ValueView(const char* json) : text(json) {}
  ValueView(const std::string& json) : text(json) {}
  std::string_view text;
  bool quoted = false;  // a text of the table
  bool isNumber = false;
  long long number = 0;
};
ValueView JsonText(std::string_view raw);
ValueView JsonNumber(long long number);
struct NamedView {
  const char* name;
  ValueView value;
};
struct JsonValue {
  JsonValue(const ValueView& view);
  std::string text;
  bool quoted = false;  // a text of the table, to be made a JSON string
};
struct NamedValue {
  const char* name;
  JsonValue value;
};
using Values = std::vector<NamedValue>;

// A finding's text of its parts, put together in one string.
std::string Text(std::initializer_list<std::string_view> parts);

struct Diagnostic {
  uint32_t line;
  uint32_t column;  // of what the message is about in its line, from 1; 0 when it is the line
  Severity severity;
  FindingKind kind;
  std::string text;  // what the line holds and what popr does with it
  Values values;
  std::string_view Name() const { return NameOf(kind); }
};

// "FILE:LINE: warning: text [name]": one line, whatever the table holds, a
// control character in it written as an escape.
std::string FormatDiagnostic(const std::string& file, const Diagnostic& diagnostic);
// The same, put at the end of out, without a line feed; and the same as
// one JSON object: file, line, column (null when 0), severity, kind,
// message and values.
void AppendDiagnostic(std::string& out, std::string_view file, const Diagnostic& diagnostic);
void AppendJson(std::string& out, std::string_view file, const Diagnostic& diagnostic);
const char* SeverityName(Severity severity);

// Collects a table's diagnostics and gives each on, in line order (those of
// one line in the order they were found), once the checker has said that
// no finding is to come for a line before it: a table's findings are not
// all held until its end.
class Findings {
 public:
  using Take = std::function<void(Diagnostic&&)>;
  // Without withValues, the findings are given on without their values,
  // which only JSON shows.
  explicit Findings(Take take, bool withValues = true)
      : take_(std::move(take)), withValues_(withValues) {}

  void Add(Diagnostic diagnostic);
  void Error(uint32_t line, FindingKind kind, std::string text,
             std::initializer_list<NamedView> values = {}, uint32_t column = 0) {
    Add(Severity::Error, line, kind, std::move(text), values, column);
  }
  void Warning(uint32_t line, FindingKind kind, std::string text,
               std::initializer_list<NamedView> values = {}, uint32_t column = 0) {
    Add(Severity::Warning, line, kind, std::move(text), values, column);
  }
  void Note(uint32_t line, FindingKind kind, std::string text,
            std::initializer_list<NamedView> values = {}, uint32_t column = 0) {
    Add(Severity::Note, line, kind, std::move(text), values, column);
  }
  // No finding is to come for a line before line: those before it are
  // given on.
  void SettledBefore(uint32_t line);
  // The check has ended: all that are left are given on.
  void SettleAll() { SettledBefore(UINT32_MAX); }

 private:
  // Most findings come in line order; one that comes later than its line
  // (a zone's limit, told when the zone ends) is put in its place when that
  // is among the last few, and the rest are sorted before they are given on.
  static constexpr size_t NearPlaces = 16;
  void Add(Severity severity, uint32_t line, FindingKind kind, std::string text,
           std::initializer_list<NamedView> values, uint32_t column) {
    Diagnostic diagnostic{line, column, severity, kind, std::move(text), {}};
    if (withValues_) {
      diagnostic.values.reserve(values.size());
      for (const NamedView& named : values) diagnostic.values.push_back({named.name, named.value});
    }
    Add(std::move(diagnostic));
  }
  Take take_;
  bool withValues_;
  std::vector<Diagnostic> pending_;
  bool unordered_ = false;
};

}  // namespace popr::check
