#include "fileio/reals.h"

#include <emmintrin.h>

#include <bit>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstring>

#include "text/numbers.h"

namespace popr {

namespace {

constexpr int32_t MaxExponent = 4998;

// The extended values nearest to 10^8, 10^16, ..., 10^4096; 10^|P| is built
// from them by the bits of |P| div 8.
constexpr long double PowersOfTen[10] = {
    1e8L, 1e16L, 1e32L, 1e64L, 1e128L, 1e256L, 1e512L, 1e1024L, 1e2048L, 1e4096L,
};

constexpr long double Signs[2] = {1.0L, -1.0L};

constexpr long double SmallPowersOfTen[8] = {1e0L, 1e1L, 1e2L, 1e3L, 1e4L, 1e5L, 1e6L, 1e7L};

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// Set while a run holds the conversion environment.
bool environmentHeld = false;

// The singles of the tokens converted last, by their characters. A table's
// corrections are a few values written again and again (whole, half and
// quarter hours), so most tokens are found here: their single comes in a
// few steps, rather than at the end of the conversion's chain of steps, for
// which every value line waited. Two tokens to a set, chosen by a hash of
// their characters. A token of up to eight characters is kept as those
// characters with zero bytes after them, which no token character is, so
// the empty ways, all zero, hold none. Emptied whenever a run holds the
// environment.
struct RecentSet {
  uint64_t tokens[2];
  float singles[2];
  uint32_t replaced;  // the way the next token put in the set takes
};
constexpr uint32_t RecentSetBits = 7;
RecentSet recentSingles[1u << RecentSetBits];

// Every exception masked, flags cleared, rounding to nearest.
void EnterConversionEnvironment(std::fenv_t& caller) {
  std::feholdexcept(&caller);
  std::fesetround(FE_TONEAREST);
}

// M times or divided by 10^|P|, M and P as the token gives them.
long double Scale(long double m, int32_t p) {
  if (p == 0) return m;  // times 1
  if (p > 4096) {
    m *= PowersOfTen[9];
    p -= 4096;
  } else if (p < -4096) {
    m /= PowersOfTen[9];
    p += 4096;
  }
  int32_t magnitude = p < 0 ? -p : p;
  long double t = SmallPowersOfTen[magnitude % 8];
  int32_t bits = magnitude / 8;
  for (int k = 0; bits != 0; ++k, bits >>= 1) {
    if (bits & 1) t *= PowersOfTen[k];
  }
  return p >= 0 ? m * t : m / t;
}

// The mantissa from its digits (the "." among them skipped) as the reading
// rules take it: m = m * 10 + digit for each, in extended precision.
[[gnu::noinline]] long double LongMantissa(const uint8_t* text, size_t from, size_t to) {
  long double m = 0;
  for (size_t k = from; k < to; ++k) {
    if (IsDigit(text[k])) m = m * 10 + static_cast<long double>(text[k] - '0');
  }
  return m;
}

}  // namespace

void HoldConversionEnvironment(std::fenv_t& caller) {
  EnterConversionEnvironment(caller);
  environmentHeld = true;
  std::memset(recentSingles, 0, sizeof recentSingles);
}

void ReleaseConversionEnvironment(const std::fenv_t& caller) {
  environmentHeld = false;
  std::fesetenv(&caller);
}

namespace {

// 10^0 to 10^19, each exact in extended precision (5^19 < 2^64): the
// factors by which Scale divides a mantissa with up to 19 digits after its
// point and no exponent, which it builds exactly from the same powers.
constexpr long double ExactPowersOfTen[20] = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
    1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
};

// ParseReal within the conversion environment, every form of token.
[[gnu::noinline]] bool ParseAnyReal(const uint8_t* text, size_t count, long double& value) {
  value = 0;
  uint8_t first = count > 0 ? text[0] : 0;
  bool negative = first == '-';
  size_t k = static_cast<size_t>(negative) | static_cast<size_t>(first == '+');

  // While m stays below 2^64 every step of m = m * 10 + digit is exact, so
  // a mantissa of up to 19 digits (10^19 - 1 < 2^64) is gathered in an
  // integer, which gives the same value; a longer one is taken step by step.
  constexpr int ExactDigits = 19;
  size_t mantissaStart = k;
  uint64_t exact = 0;
  int digits = 0;
  int32_t fraction = 0;
  for (; k < count && IsDigit(text[k]); ++k, ++digits) exact = exact * 10 + (text[k] - '0');
  bool point = k < count && text[k] == '.';
  if (point) {
    for (++k; k < count && IsDigit(text[k]); ++k, ++digits, ++fraction) {
      exact = exact * 10 + (text[k] - '0');
    }
  }
  if (digits == 0 && !point) return false;
  size_t mantissaEnd = k;

  int32_t exponent = 0;
  if (k < count && (text[k] == 'E' || text[k] == 'e')) {
    ++k;
    if (!ParseInteger(text + k, count - k, exponent)) return false;
    if (exponent < -MaxExponent || exponent > MaxExponent) return false;
  } else if (k < count) {
    return false;
  }

  long double m = digits <= ExactDigits ? static_cast<long double>(exact)
                                        : LongMantissa(text, mantissaStart, mantissaEnd);
  long double result = Scale(m, exponent - fraction);
  if (std::isinf(result)) return false;
  // Times 1 or -1: exact, and as -result gives it (-0 from 0 included).
  value = result * Signs[negative];
  return true;
}

// ParseReal within the conversion environment. Mostly a token is a short
// mantissa, signed or not, with no exponent: its value is then its digits
// as an integer divided by an exact power of ten, which is what Scale gives
// it (M and 10^|P| exact, one rounding). Every other token is left to
// ParseAnyReal.
bool ParseRealHeld(const uint8_t* text, size_t count, long double& value) {
  const uint8_t* end = text + count;
  const uint8_t* p = text;
  bool negative = false;
  if (p != end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  uint64_t exact = 0;
  const uint8_t* digitsStart = p;
  for (; p != end && static_cast<uint8_t>(*p - '0') <= 9; ++p) exact = exact * 10 + (*p - '0');
  const uint8_t* fractionStart = p;
  bool point = p != end && *p == '.';
  if (point) {
    fractionStart = ++p;
    for (; p != end && static_cast<uint8_t>(*p - '0') <= 9; ++p) exact = exact * 10 + (*p - '0');
  }
  // At most 19 digits, and something besides the sign: a digit or the point.
  size_t fraction = static_cast<size_t>(p - fractionStart);
  size_t digits = static_cast<size_t>(p - digitsStart) - (point ? 1 : 0);
  if (p != end || digits > 19 || p == digitsStart) return ParseAnyReal(text, count, value);
  long double result = static_cast<long double>(exact) / ExactPowersOfTen[fraction];
  value = negative ? -result : result;  // -0 from 0 included
  return true;
}

}  // namespace

bool ParseReal(const uint8_t* text, size_t count, long double& value) {
  if (environmentHeld) return ParseRealHeld(text, count, value);
  std::fenv_t caller;
  EnterConversionEnvironment(caller);
  bool converted = ParseRealHeld(text, count, value);
  std::fesetenv(&caller);
  return converted;
}

bool ParseSeparatedReal(const uint8_t* text, size_t count, long double& value) {
  // ParseRealHeld's short mantissa, its loops ended by the separator.
  if (!environmentHeld) return ParseReal(text, count, value);
  const uint8_t* p = text;
  bool negative = *p == '-';
  p += static_cast<size_t>(negative) | static_cast<size_t>(*p == '+');
  const uint8_t* digitsStart = p;
  uint64_t exact = 0;
  for (uint32_t digit; (digit = static_cast<uint8_t>(*p - '0')) <= 9; ++p) exact = exact * 10 + digit;
  const uint8_t* fractionStart = p;
  bool point = *p == '.';
  if (point) {
    fractionStart = ++p;
    for (uint32_t digit; (digit = static_cast<uint8_t>(*p - '0')) <= 9; ++p) {
      exact = exact * 10 + digit;
    }
  }
  size_t fraction = static_cast<size_t>(p - fractionStart);
  size_t digits = static_cast<size_t>(p - digitsStart) - (point ? 1 : 0);
  if (p != text + count || digits > 19 || p == digitsStart) return ParseAnyReal(text, count, value);
  long double result = static_cast<long double>(exact) / ExactPowersOfTen[fraction];
  value = negative ? -result : result;
  return true;
}

namespace {

constexpr double InversePowersOfTenInDouble[8] = {1e0, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7};

// The conversion of ParseShortSingle: x holds the sixteen characters at
// text. The token's characters are looked at together, and its shape (a
// sign or not, where the point stands, how many digits) decides no branch:
// tables mix them too freely for any guess of it to hold. A token of one
// to seven digits has at most nine characters.
inline bool ConvertShortSingle(const uint8_t* text, __m128i x, size_t count, float& single) {
  const auto n = static_cast<uint32_t>(count);
  const __m128i values = _mm_sub_epi8(x, _mm_set1_epi8('0'));
  const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values);
  const uint32_t inToken = (1u << n) - 1;
  const uint32_t digitBits = static_cast<uint32_t>(_mm_movemask_epi8(isDigit)) & inToken;
  const uint32_t pointBits =
      static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8('.')))) & inToken;
  const uint32_t negative = text[0] == '-';
  const uint32_t sign = negative | static_cast<uint32_t>(text[0] == '+');
  const uint32_t hasPoint = pointBits != 0;
  // Every character a digit but a sign in front and one point; one to seven
  // digits.
  const uint32_t digits = n - sign - hasPoint;
  if ((digitBits | pointBits | sign) != inToken || (pointBits & (pointBits - 1)) != 0 ||
      digits - 1 > 6) {
    return false;
  }

  // The mantissa's m characters after the sign, at most eight, as bytes in
  // their order (the first the lowest): the digits' values, the point 0.
  // A mask of the bytes below k is made in two shifts, so that k may be 8.
  auto bytesBelow = [](uint32_t k) { return (uint64_t{1} << (4 * k) << (4 * k)) - 1; };
  const __m128i digitValues = _mm_and_si128(values, isDigit);
  const auto fromFirst = static_cast<uint64_t>(_mm_cvtsi128_si64(digitValues));
  const auto fromSecond = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_srli_si128(digitValues, 1)));
  const uint32_t m = n - sign;
  const uint64_t mantissa =
      (fromFirst ^ ((fromFirst ^ fromSecond) & (0u - static_cast<uint64_t>(sign)))) & bytesBelow(m);
  // The digits before the point move one byte on, over it: the digits then
  // make one run, ending at the mantissa's last character.
  const auto pointLane = static_cast<uint32_t>(std::countr_zero((pointBits >> sign) | (1u << m)));
  const uint64_t before = bytesBelow(pointLane);
  const uint64_t run = ((mantissa & before) << (8 * hasPoint)) | (mantissa & ~before);
  // Eight digits, the run's last in the last byte, put together pairwise:
  // pairs, fours, then the eight.
  uint64_t v = run << (8 * (8 - m));
  v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFu;
  v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFu;
  const auto a = static_cast<uint32_t>(v * 10000 + (v >> 32));
  const uint32_t fraction = (m - 1 - pointLane) & (0u - hasPoint);  // 0 without a point
  const auto stored =
      static_cast<float>(static_cast<double>(a) * InversePowersOfTenInDouble[fraction]);
  single = std::bit_cast<float>(std::bit_cast<uint32_t>(stored) | negative << 31);
  return true;
}

}  // namespace

bool ParseShortSingle(const uint8_t* text, size_t count, float& single) {
  if (!environmentHeld || count > 9) return false;
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
  if (count > 8) return ConvertShortSingle(text, x, count, single);
  const uint64_t token =
      static_cast<uint64_t>(_mm_cvtsi128_si64(x)) & (~uint64_t{0} >> (64 - 8 * count));
  RecentSet& set = recentSingles[(token * 0x9E3779B97F4A7C15u) >> (64 - RecentSetBits)];
  // Which way holds it is found without a branch: the ways fill as tokens
  // come, so the way of one says nothing of the next one's.
  const uint32_t way = set.tokens[1] == token;
  if (set.tokens[way] == token) {
    single = set.singles[way];
    return true;
  }
  if (!ConvertShortSingle(text, x, count, single)) return false;
  set.tokens[set.replaced] = token;
  set.singles[set.replaced] = single;
  set.replaced ^= 1;
  return true;
}

bool FitsSingle(long double value) {
  // Halfway between the largest single and 2^128: from here on the nearest
  // single, ties to even, is beyond the single range.
  constexpr long double overflowFrom = 0x1p128L - 0x1p103L;
  return std::fabs(value) < overflowFrom;
}

float StoreSingle(long double value) { return static_cast<float>(value); }

namespace {

// Whether text reads back as exactly value by the text files' own rules.
bool ReadsBackAs(const char* text, size_t count, float value) {
  long double read;
  if (!ParseReal(reinterpret_cast<const uint8_t*>(text), count, read) || !FitsSingle(read)) {
    return false;
  }
  return std::bit_cast<uint32_t>(StoreSingle(read)) == std::bit_cast<uint32_t>(value);
}

// A value of whole quarters below 1000, as corrections mostly are (whole,
// half and quarter hours), written digit by digit: the text is the value's
// exact decimal, which reads back as it, and no shorter text rounds to the
// same single, whose neighbours lie far closer than a digit fewer could
// reach. Fixed notation is the shorter there, as to_chars would choose.
size_t QuarterText(float value, char* out) {
  float quarters = value * 4;  // exact below 2^22
  if (!(std::fabs(value) < 1000) || quarters != std::trunc(quarters)) return 0;
  auto magnitude = static_cast<uint32_t>(std::fabs(quarters));
  char* p = out;
  if (std::signbit(value)) *p++ = '-';
  uint32_t whole = magnitude / 4;
  if (whole >= 100) *p++ = static_cast<char>('0' + whole / 100);
  if (whole >= 10) *p++ = static_cast<char>('0' + whole / 10 % 10);
  *p++ = static_cast<char>('0' + whole % 10);
  static constexpr const char* Parts[4] = {"", ".25", ".5", ".75"};
  for (const char* part = Parts[magnitude % 4]; *part != '\0'; ++part) *p++ = *part;
  return static_cast<size_t>(p - out);
}

}  // namespace

size_t ShortestRealText(float value, char (&out)[RealTextMax]) {
  if (!std::isfinite(value)) return 0;
  if (size_t count = QuarterText(value, out); count != 0) return count;
  // The shortest text that a correctly rounded reader takes back is nearly
  // always right; the reading rules scale in extended precision, so where
  // they round differently a digit more is tried, up to the nine digits that
  // tell every single apart.
  auto result = std::to_chars(out, out + RealTextMax, value);
  size_t count = static_cast<size_t>(result.ptr - out);
  if (ReadsBackAs(out, count, value)) return count;
  for (int precision = 1; precision <= 12; ++precision) {
    for (auto format : {std::chars_format::general, std::chars_format::scientific}) {
      result = std::to_chars(out, out + RealTextMax, value, format, precision);
      count = static_cast<size_t>(result.ptr - out);
      if (ReadsBackAs(out, count, value)) return count;
    }
  }
  return 0;
}

}  // namespace popr
