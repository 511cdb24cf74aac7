// Short strings: all text of the translator is held by value as a length and
// at most N one-byte characters (N from 1 to 255), with no terminator, so a
// byte of code 0 is an ordinary character. Positions and counts are counted
// from 1, and out-of-range ones are clamped, never reported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace popr {

template <int N>
struct ShortString {
  static_assert(N >= 1 && N <= 255, "a short string holds 1 to 255 characters");
  static constexpr int Capacity = N;

  uint8_t len = 0;
  // Set when characters were dropped on the way to this value: by a store
  // into a shorter string, a concatenation past 255 characters or a command
  // line argument longer than 255. Copies keep it. A file name that carries
  // it is not the name the user gave, and is refused rather than opened.
  bool cut = false;
  uint8_t chars[N] = {};

  ShortString() = default;
  ShortString(std::string_view text) {
    Assign(reinterpret_cast<const uint8_t*>(text.data()), text.size(), false);
  }
  ShortString(const char* text) : ShortString(std::string_view(text)) {}
  // Storing keeps the first N characters.
  template <int M>
  ShortString(const ShortString<M>& other) {
    Assign(other.chars, other.len, other.cut);
  }
  template <int M>
  ShortString& operator=(const ShortString<M>& other) {
    Assign(other.chars, other.len, other.cut);
    return *this;
  }

  int Length() const { return len; }
  bool Empty() const { return len == 0; }
  // Character k, counted from 1; the caller keeps k within 1..Length().
  uint8_t At(int k) const { return chars[k - 1]; }
  // Whether the first character is c; an empty string has no first character.
  bool StartsWith(uint8_t c) const { return len > 0 && chars[0] == c; }
  std::string_view View() const {
    return std::string_view(reinterpret_cast<const char*>(chars), len);
  }

  void Assign(const uint8_t* text, size_t count, bool wasCut) {
    size_t kept = count < static_cast<size_t>(N) ? count : static_cast<size_t>(N);
    if (kept > 0) std::memmove(chars, text, kept);
    len = static_cast<uint8_t>(kept);
    cut = wasCut || count > kept;
  }
};

// The general string: line buffer, keyword field, every routine's parameters
// and results, and every intermediate result of an expression.
using String = ShortString<255>;

// A followed by B; a result longer than 255 keeps its first 255 characters.
String operator+(const String& a, const String& b);

// Unsigned bytes pairwise, then the lengths: negative, zero or positive as A
// is less than, equal to or greater than B. No case folding.
int Compare(const String& a, const String& b);
inline bool operator==(const String& a, const String& b) {
  return a.len == b.len && std::memcmp(a.chars, b.chars, a.len) == 0;
}

// Characters Index to Index + Count - 1 of S; Index below 1 counts as 1,
// a negative Count as 0, and an Index past the end gives the empty string.
String SubString(const String& s, int16_t Index, int16_t Count);

// Position of the leftmost occurrence of P in S, 0 when P is empty or absent.
uint16_t Search(const String& p, const String& s);

// Removes Count characters of S from Index on; nothing happens when Count or
// Index is 0 or less, Index is above 255 or Index lies past the end.
void Remove(String& s, int16_t Index, int16_t Count);

}  // namespace popr
