/*
 * Reads a number in one pass over the given bytes: an optional sign first, then a "$" selects the
 * hexadecimal loop, and otherwise the decimal loop runs. Both loops gather digits in 64 bits and
 * test the limit after each digit. The caller's value is set to 0 at the start and replaced only
 * on success, so a failing call leaves 0.
 */
#include "text/numbers.h"

namespace popr {

namespace {

int HexDigit(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool ParseInteger(const uint8_t* text, size_t count, int32_t& value) {
  value = 0;
  size_t k = 0;
  bool negative = false;
  if (k < count && (text[k] == '+' || text[k] == '-')) {
    negative = text[k] == '-';
    ++k;
  }
  if (k < count && text[k] == '$') {
    ++k;
    if (k == count) return false;
    uint64_t bits = 0;
    for (; k < count; ++k) {
      int digit = HexDigit(text[k]);
      if (digit < 0) return false;
      bits = bits * 16 + static_cast<uint64_t>(digit);
      if (bits > 0xFFFFFFFFu) return false;
    }
    uint32_t pattern = static_cast<uint32_t>(bits);
    // Unsigned negation wraps modulo 2^32: for "-$80" the pattern 0x80 becomes 0xFFFFFF80, which
    // is -128, while 0x80000000 maps to itself.
    if (negative) pattern = 0u - pattern;
    value = static_cast<int32_t>(pattern);
    return true;
  }
  if (k == count) return false;
  // Kept at most 2^31 while reading, so the multiplication cannot overflow.
  uint64_t magnitude = 0;
  for (; k < count; ++k) {
    if (text[k] < '0' || text[k] > '9') return false;
    magnitude = magnitude * 10 + (text[k] - '0');
    if (magnitude > 2147483648u) return false;
  }
  // The loop lets 2^31 through because "-2147483648" is valid; without a minus sign it is refused
  // here.
  if (!negative && magnitude > 2147483647u) return false;
  value = static_cast<int32_t>(negative ? -static_cast<int64_t>(magnitude)
                                        : static_cast<int64_t>(magnitude));
  return true;
}

}  // namespace popr
