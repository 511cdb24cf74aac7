/*
 * Trims and upper-cases short strings and finds the extension and the last component of a path.
 * Trim and StUpcase change a copy, while the other trimming routines scan the caller's characters
 * in place; one blank test serves them all, so their answers agree. Case goes through a table
 * built at compile time. The file-name routines search from the right and let SubString clamp a
 * start past the end.
 */
#include "text/strings.h"

#include <array>

namespace popr {

namespace {

bool IsBlank(uint8_t c) { return c <= 0x20; }

bool IsDirectoryDelimiter(uint8_t c) { return c == '\\' || c == '/'; }

}  // namespace

String Trim(const String& S) {
  String result = S;
  while (result.len > 0 && IsBlank(result.chars[result.len - 1])) --result.len;
  int16_t leading = 0;
  while (leading < result.len && IsBlank(result.chars[leading])) ++leading;
  // An all-blank text has length 0 by now, so leading is 0 and nothing is removed.
  Remove(result, 1, leading);
  return result;
}

int TrimmedLength(const String& S) {
  // Mostly neither end is blank, and nothing need be counted.
  if (S.len > 0 && !IsBlank(S.chars[0]) && !IsBlank(S.chars[S.len - 1])) return S.len;
  int end = S.len;
  while (end > 0 && IsBlank(S.chars[end - 1])) --end;
  int start = 0;
  while (start < end && IsBlank(S.chars[start])) ++start;
  return end - start;
}

// The view points into S, so it must not outlive S or a change to it.
std::string_view TrimmedView(const String& S) {
  int end = S.len;
  while (end > 0 && IsBlank(S.chars[end - 1])) --end;
  int start = 0;
  while (start < end && IsBlank(S.chars[start])) ++start;
  return std::string_view(reinterpret_cast<const char*>(S.chars) + start,
                          static_cast<size_t>(end - start));
}

namespace {

constexpr uint8_t CapitalByRule(uint8_t c) {
  if (c >= 0x61 && c <= 0x7A) return static_cast<uint8_t>(c - 0x20);
  if (c >= 0xA0 && c <= 0xAF) return static_cast<uint8_t>(c - 0x20);
  // The second run of small letters moves by 0x50, so 0xE0 becomes 0x90, right after the 0x80 to
  // 0x8F of the first.
  if (c >= 0xE0 && c <= 0xEF) return static_cast<uint8_t>(c - 0x50);
  if (c == 0xF1) return 0xF0;
  return c;
}

// The rule for each of the 256 codes, looked up: a keyword is upper-cased
// character by character on every switch line.
constexpr std::array<uint8_t, 256> Capitals = [] {
  std::array<uint8_t, 256> capitals{};
  // An int counter is needed: a uint8_t would wrap at 255 and the loop would not end.
  for (int c = 0; c < 256; ++c) capitals[c] = CapitalByRule(static_cast<uint8_t>(c));
  return capitals;
}();

}  // namespace

uint8_t UpCasePrim(uint8_t c) { return Capitals[c]; }

uint8_t Upcase(uint8_t c) { return UpCasePrim(c); }

String StUpcase(const String& S) {
  String result = S;
  for (int k = 0; k < result.len; ++k) result.chars[k] = UpCasePrim(result.chars[k]);
  return result;
}

bool TrimmedUpcaseIs(const String& S, std::string_view word) {
  std::string_view trimmed = TrimmedView(S);
  if (trimmed.size() != word.size()) return false;
  for (size_t k = 0; k < word.size(); ++k) {
    // word is taken as it stands, so a small letter in it matches nothing.
    if (UpCasePrim(static_cast<uint8_t>(trimmed[k])) != static_cast<uint8_t>(word[k])) return false;
  }
  return true;
}

bool HasExtension(const String& Name, uint16_t& DotPos) {
  DotPos = 0;
  for (int k = Name.len; k >= 1; --k) {
    if (Name.At(k) == '.') {
      DotPos = static_cast<uint16_t>(k);
      break;
    }
  }
  if (DotPos == 0) return false;
  // For "ZONES." the start is 7, past the end; the empty rest holds no delimiter and the result is
  // true.
  String after = SubString(Name, static_cast<int16_t>(DotPos + 1), 64);
  for (int k = 0; k < after.len; ++k) {
    if (IsDirectoryDelimiter(after.chars[k])) return false;
  }
  return true;
}

String DefaultExtension(const String& Name, const String& Ext) {
  uint16_t dotPos;
  if (HasExtension(Name, dotPos)) return Name;
  return Name + "." + Ext;
}

String JustFilename(const String& PathName) {
  int16_t last = 0;
  for (int k = PathName.len; k >= 1; --k) {
    if (DosDelimSet.Contains(PathName.At(k))) {
      last = static_cast<int16_t>(k);
      break;
    }
  }
  // Without a delimiter last is 0 and the copy starts at character 1; "A:PROG.EXE" starts at 3.
  return SubString(PathName, static_cast<int16_t>(last + 1), 64);
}

}  // namespace popr
