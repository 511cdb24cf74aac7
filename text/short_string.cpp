/*
 * Joins, compares, searches and cuts short strings, working on the stored length instead of a
 * terminator. Positions are turned from 1-based to array offsets at the point of access.
 * Arithmetic is done in int, so sums such as Index + Count cannot overflow their 16-bit types, and
 * results are narrowed only once they fit.
 */
#include "text/short_string.h"

namespace popr {

String operator+(const String& a, const String& b) {
  String result = a;
  // A length never exceeds 255, so room is never negative: after 253 characters it is 2, and a
  // 4-character b loses its last two.
  int room = 255 - a.len;
  int taken = b.len < room ? b.len : room;
  std::memcpy(result.chars + a.len, b.chars, static_cast<size_t>(taken));
  result.len = static_cast<uint8_t>(a.len + taken);
  result.cut = a.cut || b.cut || taken < b.len;
  return result;
}

int Compare(const String& a, const String& b) {
  int common = a.len < b.len ? a.len : b.len;
  for (int k = 0; k < common; ++k) {
    if (a.chars[k] != b.chars[k]) return a.chars[k] < b.chars[k] ? -1 : 1;
  }
  return a.len == b.len ? 0 : (a.len < b.len ? -1 : 1);
}

String SubString(const String& s, int16_t Index, int16_t Count) {
  String result;
  // Set before the early return, so that even an empty result carries the mark of s.
  result.cut = s.cut;
  int from = Index < 1 ? 1 : Index;
  if (from > s.len || Count <= 0) return result;
  int last = from + Count - 1;
  if (last > s.len) last = s.len;
  result.Assign(s.chars + (from - 1), static_cast<size_t>(last - from + 1), s.cut);
  return result;
}

uint16_t Search(const String& p, const String& s) {
  if (p.len == 0 || p.len > s.len) return 0;
  for (int k = 0; k + p.len <= s.len; ++k) {
    if (std::memcmp(s.chars + k, p.chars, p.len) == 0) return static_cast<uint16_t>(k + 1);
  }
  return 0;
}

void Remove(String& s, int16_t Index, int16_t Count) {
  if (Count <= 0 || Index <= 0 || Index > 255 || Index > s.len) return;
  int count = Count > 255 ? 255 : Count;
  int tail = Index + count;  // first character kept after the gap
  if (tail > s.len) {
    s.len = static_cast<uint8_t>(Index - 1);
    return;
  }
  // The ranges may overlap, hence memmove. Removing 2 from 3 in "ABCDEF" gives tail 5, moves the 2
  // characters "EF" to position 3 and leaves length 4.
  std::memmove(s.chars + (Index - 1), s.chars + (tail - 1), static_cast<size_t>(s.len - tail + 1));
  s.len = static_cast<uint8_t>(s.len - count);
}

}  // namespace popr
