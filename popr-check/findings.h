// The findings of a check: one diagnostic per finding, at its editor line,
// with a severity and the short name of its kind.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace popr::check {

// error: popr stops on it, or reads the file in a way nobody can intend.
// warning: popr takes it silently, though it is probably not what was meant.
// note: worth knowing, harmless; it does not count for the exit status.
enum class Severity : uint8_t { Note, Warning, Error };

struct Diagnostic {
  uint32_t line;
  Severity severity;
  std::string name;  // the kind, as --ignore takes it
  std::string text;  // what the line holds and what popr does with it
};

// The kinds of finding, by name, with what each one is about (for --help).
struct FindingKind {
  const char* name;
  const char* about;
};
const std::vector<FindingKind>& FindingKinds();
bool IsFindingKind(std::string_view name);

// "FILE:LINE: warning: text [name]".
std::string FormatDiagnostic(const std::string& file, const Diagnostic& diagnostic);

// Collects a table's diagnostics; they come out in line order, those of one
// line in the order they were found.
class Findings {
 public:
  void Add(uint32_t line, Severity severity, const char* name, std::string text);
  void Error(uint32_t line, const char* name, std::string text) {
    Add(line, Severity::Error, name, std::move(text));
  }
  void Warning(uint32_t line, const char* name, std::string text) {
    Add(line, Severity::Warning, name, std::move(text));
  }
  void Note(uint32_t line, const char* name, std::string text) {
    Add(line, Severity::Note, name, std::move(text));
  }
  std::vector<Diagnostic> InLineOrder() const;

 private:
  std::vector<Diagnostic> diagnostics_;
};

}  // namespace popr::check
