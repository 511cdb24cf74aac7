#include "charts/svg_text.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace popr::charts {

// A chart has a few hundred coordinates, a page of every zone a few hundred
// thousand: they are counted in tenths rather than formatted. Below 2^52 a
// double is m / 2^shift exactly, so its tenths are those of 10m, a 57-bit
// integer, shifted: rounded to the nearest, a tie to even, as printf rounds
// the exact value in the rounding a program starts with; and printf keeps
// the sign of a negative value that rounds to 0.
SvgText& SvgText::operator<<(Tenths number) {
  double magnitude = std::fabs(number.value);
  if (!(magnitude < 0x1p52)) {
    // Not a coordinate of the plot (a record may hold any value): the long
    // way.
    char text[512];
    int count = std::snprintf(text, sizeof text, "%.1f", number.value);
    return Put(text, static_cast<size_t>(count));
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
    if (rest > half || (rest == half && tenths % 2 == 1)) ++tenths;
  }
  Room(MaxNumber);
  if (std::signbit(number.value)) *at_++ = '-';
  at_ = std::to_chars(at_, end_, tenths / 10).ptr;
  *at_++ = '.';
  *at_++ = static_cast<char>('0' + tenths % 10);
  return *this;
}

}  // namespace popr::charts
