#include "charts/svg_text.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "cli/streams.h"

namespace popr::charts {

namespace {

// "0" to "999", each in three characters and its length: most numbers of a
// chart are below 1000, and a copy and a length are cheaper than division
// digit by digit.
struct Digits {
  char text[3];
  uint8_t length;
};
constexpr auto SmallNumbers = [] {
  std::array<Digits, 1000> numbers{};
  for (int n = 0; n < 1000; ++n) {
    Digits& d = numbers[static_cast<size_t>(n)];
    int k = 0;
    if (n >= 100) d.text[k++] = static_cast<char>('0' + n / 100);
    if (n >= 10) d.text[k++] = static_cast<char>('0' + n / 10 % 10);
    d.text[k++] = static_cast<char>('0' + n % 10);
    d.length = static_cast<uint8_t>(k);
  }
  return numbers;
}();

// The decimal digits of value at at (room for 20 of them); the character
// after them.
char* WriteDigits(char* at, uint64_t value) {
  if (value >= SmallNumbers.size()) return std::to_chars(at, at + 20, value).ptr;
  const Digits& digits = SmallNumbers[value];
  std::memcpy(at, digits.text, sizeof digits.text);
  return at + digits.length;
}

// Not a coordinate of the plot (a record may hold any value): the long way.
[[gnu::noinline]] std::string Printed(double value) {
  char text[512];
  int count = std::snprintf(text, sizeof text, "%.1f", value);
  return std::string(text, static_cast<size_t>(count));
}

}  // namespace

// A chart has a few hundred coordinates, a page of every zone a few hundred
// thousand: they are counted in tenths rather than formatted. Below 2^52 a
// double is m / 2^shift exactly, so its tenths are those of 10m, a 57-bit
// integer, shifted: rounded to the nearest, a tie to even, as printf rounds
// the exact value in the rounding a program starts with; and printf keeps
// the sign of a negative value that rounds to 0.
Coordinate::Coordinate(double value) {
  double magnitude = std::fabs(value);
  if (!(magnitude < 0x1p52)) {
    long_ = std::make_unique<std::string>(Printed(value));
    return;
  }
  auto bits = std::bit_cast<uint64_t>(magnitude);
  uint64_t biased = bits >> 52, m = bits & ((uint64_t{1} << 52) - 1);
  if (biased != 0) m |= uint64_t{1} << 52;
  int shift = biased != 0 ? 1075 - static_cast<int>(biased) : 1074;
  uint64_t tenths = 0;
  // From a shift of 64 on the value is below a thousandth: 0 tenths.
  if (shift < 64) {
    uint64_t times = m * 10;
    tenths = times >> shift;
    uint64_t rest = times - (tenths << shift), half = uint64_t{1} << (shift - 1);
    // Up or not decides no branch: which way a coordinate's last digit
    // rounds is as good as random.
    tenths += static_cast<uint64_t>(rest > half) | (static_cast<uint64_t>(rest == half) & tenths);
  }
  bool negative = std::signbit(value);
  uint64_t whole = tenths / 10;
  auto digit = static_cast<uint64_t>('0' + tenths % 10);
  if (whole >= SmallNumbers.size()) {
    char text[24];
    char* at = text;
    if (negative) *at++ = '-';
    at = std::to_chars(at, text + 20, whole).ptr;  // whole is below 2^49
    *at++ = '.';
    *at++ = static_cast<char>(digit);
    long_ = std::make_unique<std::string>(text, at);
    return;
  }
  const Digits& digits = SmallNumbers[whole];
  uint32_t chars;  // the digits, the bytes after them 0
  std::memcpy(&chars, digits.text, sizeof chars);
  chars &= 0xFFFFFF;
  unsigned at = negative ? 8 : 0;
  uint64_t word = (negative ? uint64_t{'-'} : 0) | uint64_t{chars} << at;
  at += 8 * digits.length;
  word |= uint64_t{'.'} << at | digit << (at + 8);
  word_ = word;
  length_ = static_cast<uint8_t>(at / 8 + 2);
}

void SvgText::Hand(std::string_view text) {
  if (text_ != nullptr) {
    text_->append(text);
  } else {
    stream_->Put(text);
  }
}

SvgText& SvgText::PutAfterFlush(const char* text, size_t count) {
  Flush();
  if (count > Size) {
    Hand(std::string_view(text, count));
    return *this;
  }
  return Put(text, count);
}

SvgText& SvgText::operator<<(long long value) {
  Room(MaxNumber);
  char* at = at_;
  if (value < 0) *at++ = '-';
  at_ = WriteDigits(at, value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                  : static_cast<unsigned long long>(value));
  return *this;
}

}  // namespace popr::charts
