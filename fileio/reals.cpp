#include "fileio/reals.h"

#include <bit>
#include <cfenv>
#include <charconv>
#include <cmath>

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

// Every exception masked, flags cleared, rounding to nearest.
void EnterConversionEnvironment(std::fenv_t& caller) {
  std::feholdexcept(&caller);
  std::fesetround(FE_TONEAREST);
}

// One conversion's environment, unless a run holds it already.
class ConversionEnvironment {
 public:
  ConversionEnvironment() : own_(!environmentHeld) {
    if (own_) EnterConversionEnvironment(saved_);
  }
  ~ConversionEnvironment() {
    if (own_) std::fesetenv(&saved_);
  }
  ConversionEnvironment(const ConversionEnvironment&) = delete;
  ConversionEnvironment& operator=(const ConversionEnvironment&) = delete;

 private:
  bool own_;
  std::fenv_t saved_;
};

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
}

void ReleaseConversionEnvironment(const std::fenv_t& caller) {
  environmentHeld = false;
  std::fesetenv(&caller);
}

bool ParseReal(const uint8_t* text, size_t count, long double& value) {
  value = 0;
  // The sign is taken without a branch: which tokens have one is anybody's
  // guess, and so would be the branch.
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

  ConversionEnvironment environment;
  long double m = digits <= ExactDigits ? static_cast<long double>(exact)
                                        : LongMantissa(text, mantissaStart, mantissaEnd);
  long double result = Scale(m, exponent - fraction);
  if (std::isinf(result)) return false;
  // Times 1 or -1: exact, and as -result gives it (-0 from 0 included).
  value = result * Signs[negative];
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

}  // namespace

size_t ShortestRealText(float value, char (&out)[RealTextMax]) {
  if (!std::isfinite(value)) return 0;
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
