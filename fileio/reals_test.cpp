#include "fileio/reals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cfenv>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fileio/run.h"
#include "tests/support/capture.h"

namespace popr {
namespace {

__extension__ typedef unsigned __int128 U128;

// ---------------------------------------------------------------------------
// An exact model of the extended arithmetic: integers of any size, and
// values sig * 2^exp with a 64-bit significand, rounded to nearest, ties to
// even, exactly as the floating-point unit rounds each operation.

struct Big {
  std::vector<uint32_t> limbs;  // least significant first, no leading zeros

  explicit Big(uint64_t v = 0) {
    while (v != 0) {
      limbs.push_back(static_cast<uint32_t>(v));
      v >>= 32;
    }
  }
  void MulSmall(uint32_t factor) {
    uint64_t carry = 0;
    for (uint32_t& limb : limbs) {
      uint64_t product = static_cast<uint64_t>(limb) * factor + carry;
      limb = static_cast<uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) limbs.push_back(static_cast<uint32_t>(carry));
  }
  void AddSmall(uint32_t addend) {
    uint64_t carry = addend;
    for (size_t k = 0; carry != 0; ++k) {
      if (k == limbs.size()) limbs.push_back(0);
      uint64_t sum = static_cast<uint64_t>(limbs[k]) + carry;
      limbs[k] = static_cast<uint32_t>(sum);
      carry = sum >> 32;
    }
  }
  void ShiftLeft(int bits) {
    if (limbs.empty()) return;
    for (int k = 0; k < bits; ++k) {
      uint32_t carry = 0;
      for (uint32_t& limb : limbs) {
        uint32_t next = limb >> 31;
        limb = (limb << 1) | carry;
        carry = next;
      }
      if (carry != 0) limbs.push_back(carry);
    }
  }
  int BitLength() const {
    if (limbs.empty()) return 0;
    int top = 31;
    while (((limbs.back() >> top) & 1) == 0) --top;
    return static_cast<int>(limbs.size() - 1) * 32 + top + 1;
  }
  bool Bit(int k) const {
    size_t limb = static_cast<size_t>(k / 32);
    return limb < limbs.size() && ((limbs[limb] >> (k % 32)) & 1) != 0;
  }
  bool AnyBitBelow(int k) const {
    for (int j = 0; j < k; ++j) {
      if (Bit(j)) return true;
    }
    return false;
  }
};

struct Ext {
  uint64_t sig = 0;  // bit 63 set unless the value is 0
  int exp = 0;       // value = sig * 2^exp
};

// Rounds q * 2^exp, with sticky telling whether anything nonzero lies below
// q's last bit, to a 64-bit significand.
Ext Round128(U128 q, bool sticky, int exp) {
  if (q == 0) return {};
  int length = 0;
  for (U128 t = q; t != 0; t >>= 1) ++length;
  if (length <= 64) {
    uint64_t sig = static_cast<uint64_t>(q) << (64 - length);
    return {sig, exp - (64 - length)};
  }
  int shift = length - 64;
  U128 kept = q >> shift;
  bool half = ((q >> (shift - 1)) & 1) != 0;
  sticky = sticky || (q & ((U128(1) << (shift - 1)) - 1)) != 0;
  if (half && (sticky || (kept & 1) != 0)) ++kept;
  if ((kept >> 64) != 0) {
    kept >>= 1;
    ++shift;
  }
  return {static_cast<uint64_t>(kept), exp + shift};
}

Ext RoundBig(const Big& n) {
  int length = n.BitLength();
  if (length <= 66) {  // fits Round128 whole
    U128 v = 0;
    for (size_t k = n.limbs.size(); k-- > 0;) v = (v << 32) | n.limbs[k];
    return Round128(v, false, 0);
  }
  int shift = length - 66;  // keep two bits more, the rest is sticky
  U128 top = 0;
  for (int k = length - 1; k >= shift; --k) top = (top << 1) | (n.Bit(k) ? 1 : 0);
  return Round128(top, n.AnyBitBelow(shift), shift);
}

Big ToBig(const Ext& v) {  // v is a nonnegative integer
  Big b(v.sig);
  if (v.exp >= 0) {
    b.ShiftLeft(v.exp);
  } else {
    b = Big(v.sig >> -v.exp);
  }
  return b;
}

Ext Mul(const Ext& a, const Ext& b) {
  if (a.sig == 0 || b.sig == 0) return {};
  return Round128(static_cast<U128>(a.sig) * b.sig, false, a.exp + b.exp);
}

Ext Div(const Ext& a, const Ext& b) {
  if (a.sig == 0) return {};
  // Long division, one quotient bit at a time, weights 2^0 down to 2^-65.
  U128 remainder = a.sig;
  U128 quotient = 0;
  for (int k = 0; k < 66; ++k) {
    quotient <<= 1;
    if (remainder >= b.sig) {
      remainder -= b.sig;
      quotient |= 1;
    }
    remainder <<= 1;
  }
  return Round128(quotient, remainder != 0, a.exp - b.exp - 65);
}

long double ToLongDouble(const Ext& v) {
  return std::ldexp(static_cast<long double>(v.sig), v.exp);
}

Big PowerOfTen(int n) {
  Big b(1);
  for (int k = 0; k < n; ++k) b.MulSmall(10);
  return b;
}

// The constants 10^(8 * 2^k), k = 0..9, each rounded once from the exact power.
const std::vector<Ext>& ModelPowers() {
  static const std::vector<Ext> powers = [] {
    std::vector<Ext> result;
    Big power(1);
    int n = 0;
    for (int k = 0; k < 10; ++k) {
      for (; n < 8 << k; ++n) power.MulSmall(10);
      result.push_back(RoundBig(power));
    }
    return result;
  }();
  return powers;
}

// The value of a token whose mantissa digits are digits (no point) and whose
// P is p: M accumulated with a rounding after each operation, then scaled.
long double ModelValue(const std::string& digits, int p) {
  Ext m;
  for (char c : digits) {
    Big b = ToBig(m);
    b.MulSmall(10);
    m = RoundBig(b);
    b = ToBig(m);
    b.AddSmall(static_cast<uint32_t>(c - '0'));
    m = RoundBig(b);
  }
  const std::vector<Ext>& powers = ModelPowers();
  if (p > 4096) {
    m = Mul(m, powers[9]);
    p -= 4096;
  } else if (p < -4096) {
    m = Div(m, powers[9]);
    p += 4096;
  }
  int magnitude = std::abs(p);
  Ext t = RoundBig(PowerOfTen(magnitude % 8));
  for (int k = 0; k < 10; ++k) {
    if (((magnitude / 8) >> k) & 1) t = Mul(t, powers[k]);
  }
  return ToLongDouble(p >= 0 ? Mul(m, t) : Div(m, t));
}

// The decimal integer rounded once, for contrast with the accumulation.
long double RoundedOnce(const std::string& digits) {
  Big b;
  for (char c : digits) {
    b.MulSmall(10);
    b.AddSmall(static_cast<uint32_t>(c - '0'));
  }
  return ToLongDouble(RoundBig(b));
}

bool Parse(const std::string& token, long double& value) {
  return ParseReal(reinterpret_cast<const uint8_t*>(token.data()), token.size(), value);
}

long double ParseOk(const std::string& token) {
  long double value = -1;
  EXPECT_TRUE(Parse(token, value)) << token;
  return value;
}

// ---------------------------------------------------------------------------

TEST(ParseReal, PowerOfTenConstantsAreTheNearestExtendedValues) {
  // 1E(8 * 2^k) is M = 1 times the constant alone, so the token shows it.
  Big power(1);
  int n = 0;
  for (int k = 0; k < 10; ++k) {
    int target = 8 << k;
    SCOPED_TRACE(testing::Message() << "10^" << target);
    for (; n < target; ++n) power.MulSmall(10);
    Ext nearest = RoundBig(power);
    long double constant = ParseOk("1E" + std::to_string(target));
    int exponent;
    long double fraction = std::frexp(constant, &exponent);
    EXPECT_EQ(static_cast<uint64_t>(std::ldexp(fraction, 64)), nearest.sig);
    EXPECT_EQ(exponent - 64, nearest.exp);
  }
}

TEST(ParseReal, ShortMantissasAreTheDecimalRoundedOnce) {
  // Up to 19 digits and |P| up to 27, M and T are exact: one rounding.
  struct Row {
    const char* token;
    long double value;
  };
  const Row rows[] = {
      {"0.1", 0.1L},
      {"1234567890123456789", 1234567890123456789.0L},
      {"9999999999999999999E8", 9999999999999999999E8L},
      {"123456789.0123456789", 123456789.0123456789L},
      {"3.141592653589793238E-9", 3.141592653589793238E-9L},
      {"1E27", 1E27L},
      {"-6.02214076E23", -6.02214076E23L},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.token);
    EXPECT_EQ(ParseOk(row.token), row.value);
  }
}

TEST(ParseReal, LongMantissasAccumulateInExtendedPrecision) {
  struct Row {
    std::string token;
    std::string digits;
    int p;
  };
  const Row rows[] = {
      {"5616896812869219281830745", "5616896812869219281830745", 0},
      {"60598210206474562033", "60598210206474562033", 0},
      {"98765432109876543210987654321", "98765432109876543210987654321", 0},
      {"1234567890.123456789012345E-30", "1234567890123456789012345", -45},
      {"-55555555555555555555555.5E300", "555555555555555555555555", 299},
      {"123456789012345678901234567E4500", "123456789012345678901234567", 4500},
      {"123456789012345678901234567E-4600", "123456789012345678901234567", -4600},
      {std::string(64, '7'), std::string(64, '7'), 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.token);
    long double expected = ModelValue(row.digits, row.p);
    if (row.token[0] == '-') expected = -expected;
    EXPECT_EQ(ParseOk(row.token), expected);
  }
  // The first two mantissas are ones where the digit-by-digit accumulation
  // ends away from the integer rounded once, so they tell the two apart.
  EXPECT_NE(ModelValue(rows[0].digits, 0), RoundedOnce(rows[0].digits));
  EXPECT_NE(ModelValue(rows[1].digits, 0), RoundedOnce(rows[1].digits));
}

TEST(ParseReal, PlainMantissasOfEveryShapeFollowTheModel) {
  // Mantissas of 1 to 21 digits, a point anywhere among them or none, with
  // and without a sign, as tables hold their corrections: up to 19 digits
  // they are converted in one division, beyond that step by step, and both
  // must give what the reading rules give.
  std::mt19937_64 random(7);
  for (int k = 0; k < 20000; ++k) {
    size_t length = 1 + random() % (k % 2 == 0 ? 6 : 21);
    std::string digits;
    for (size_t i = 0; i < length; ++i) digits += static_cast<char>('0' + random() % 10);
    size_t point = random() % (length + 2);  // past the end: no point
    std::string token = digits;
    int p = 0;
    if (point <= length) {
      token.insert(point, ".");
      p = -static_cast<int>(length - point);
    }
    const char* signs[] = {"", "-", "+"};
    const char* sign = signs[random() % 3];
    token = sign + token;
    SCOPED_TRACE(token);
    long double expected = ModelValue(digits, p);
    if (sign[0] == '-') expected = -expected;
    long double value = ParseOk(token);
    EXPECT_EQ(value, expected);
    EXPECT_EQ(std::signbit(value), std::signbit(expected));
  }
}

TEST(ParseReal, LargeExponentsScaleThroughTheConstants) {
  for (int p : {4000, -4000, 4096, -4096, 4932, -4931}) {
    std::string token = "1E" + std::to_string(p);
    SCOPED_TRACE(token);
    EXPECT_EQ(ParseOk(token), ModelValue("1", p));
  }
}

TEST(ParseReal, SignIsAppliedLastSoZerosKeepIt) {
  for (const char* token : {"-0", "-0.000", "-.", "-1E-4998", "-0E4998"}) {
    SCOPED_TRACE(token);
    long double value = ParseOk(token);
    EXPECT_EQ(value, 0.0L);
    EXPECT_TRUE(std::signbit(value));
  }
  for (const char* token : {"0", "+0", "1E-4998", "0E4998"}) {
    SCOPED_TRACE(token);
    long double value = ParseOk(token);
    EXPECT_EQ(value, 0.0L);
    EXPECT_FALSE(std::signbit(value));
  }
}

TEST(ParseReal, RangeOfTheExtendedFormat) {
  // The largest extended value is about 1.18973E4932.
  EXPECT_GT(ParseOk("11E4931"), 1E4932L);
  EXPECT_GT(ParseOk("1.1897E4932"), 1E4932L);
  // Below the normal range the result is denormal, then zero, never an error.
  long double tiny = ParseOk("1E-4940");
  EXPECT_GT(tiny, 0.0L);
  EXPECT_LT(tiny, LDBL_MIN);
  EXPECT_EQ(ParseOk("1E-4960"), 0.0L);
  long double value = 7;
  for (const char* token : {"1.19E4932", "12E4931", "1E4933", "-1E4933", "1E4999", "1E-4999",
                            "1E$1387"}) {
    SCOPED_TRACE(token);
    EXPECT_FALSE(Parse(token, value));
    EXPECT_EQ(value, 0.0L);
  }
}

TEST(ParseReal, LeavesTheFloatingPointEnvironmentAsItWas) {
  std::fesetround(FE_UPWARD);
  std::feclearexcept(FE_ALL_EXCEPT);
  long double value;
  EXPECT_TRUE(Parse("0.1", value));
  EXPECT_EQ(value, 0.1L);  // rounded to nearest, not upward
  EXPECT_FALSE(Parse("1E4933", value));
  EXPECT_EQ(std::fegetround(), FE_UPWARD);
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
  std::fesetround(FE_TONEAREST);
}

// ---------------------------------------------------------------------------

// Whether ParseShortSingle takes the token, as it stands before a line end
// and more lines, to the single of its extended value; reports the first
// five that do not, counting them in mismatches.
void CompareSingle(const std::string& token, int64_t& mismatches) {
  std::string text = token + "\r\n3.25\r\n12.7500\r\n";  // sixteen to be read, and more
  const auto* chars = reinterpret_cast<const uint8_t*>(text.data());
  float single = -1;
  long double value;
  bool read = ParseShortSingle(chars, token.size(), single);
  bool parsed = ParseReal(chars, token.size(), value);
  if (!read || !parsed ||
      std::bit_cast<uint32_t>(single) != std::bit_cast<uint32_t>(StoreSingle(value))) {
    if (++mismatches <= 5) {
      ADD_FAILURE() << token << ": " << read << " " << single << ", not " << StoreSingle(value);
    }
  }
}

// ParseShortSingle against ParseReal and StoreSingle, within a held
// environment as a run holds it: for every token of mantissas up to
// maxDigits digits (signs and every place of the point included), then
// randomCount of seven digits. Returns how many disagreed.
int64_t CompareSingles(int maxDigits, int64_t randomCount) {
  std::fenv_t caller;
  HoldConversionEnvironment(caller);
  int64_t mismatches = 0;
  auto compare = [&](const std::string& token) { CompareSingle(token, mismatches); };
  auto tokens = [&](const std::string& digits) {
    for (size_t point = 0; point <= digits.size() + 1; ++point) {
      std::string token = digits;
      if (point <= digits.size()) token.insert(point, ".");
      for (const char* sign : {"", "-", "+"}) compare(sign + token);
    }
  };
  for (int length = 1; length <= maxDigits; ++length) {
    int64_t end = 1;
    for (int k = 0; k < length; ++k) end *= 10;
    for (int64_t n = 0; n < end; ++n) {
      std::string digits = std::to_string(n);
      tokens(std::string(static_cast<size_t>(length) - digits.size(), '0') + digits);
    }
  }
  std::mt19937_64 random(11);
  for (int64_t k = 0; k < randomCount; ++k) {
    std::string digits = std::to_string(random() % 10000000);
    tokens(std::string(7 - digits.size(), '0') + digits);
  }
  ReleaseConversionEnvironment(caller);
  return mismatches;
}

TEST(ParseShortSingle, GivesTheSingleOfTheExtendedValue) {
  EXPECT_EQ(CompareSingles(4, 20000), 0);
}

// Every mantissa of up to seven digits: run by hand
// (--gtest_also_run_disabled_tests) after a change to the conversion.
TEST(ParseShortSingle, DISABLED_GivesTheSingleOfTheExtendedValueForEveryToken) {
  EXPECT_EQ(CompareSingles(7, 0), 0);
}

// Tokens that come again, a few often and many seldom, so that those kept
// from before are found among the others, which push them out and bring
// them back: each gives the single of its extended value every time.
TEST(ParseShortSingle, GivesTheSameSingleForATokenThatComesAgain) {
  std::mt19937_64 random(3);
  // The often ones: values as tables write them, and tokens that differ in
  // their last character only.
  std::vector<std::string> tokens = {"3",   "-2.75", "5.5", "4",    "3.5",     "-11",
                                     "0.25", "12.75", "2",   "-3.5", "+3",      "03",
                                     "3.",  ".5",    "-0",  "0",    "2.5",     "2.7",
                                     "25",  "27",    "1",   "12",   "1234567", "1234568"};
  const size_t often = tokens.size();
  while (tokens.size() < 1000) {
    std::string digits = std::to_string(random() % 10000000);
    digits.insert(random() % (digits.size() + 1), ".");
    tokens.push_back((random() % 2 == 0 ? "-" : "") + digits.substr(0, 8));
  }
  std::fenv_t caller;
  HoldConversionEnvironment(caller);
  int64_t mismatches = 0;
  for (int k = 0; k < 200000; ++k) {
    size_t pick = random() % 4 == 0 ? random() % tokens.size() : random() % often;
    CompareSingle(tokens[pick], mismatches);
  }
  ReleaseConversionEnvironment(caller);
  EXPECT_EQ(mismatches, 0);
}

TEST(ParseShortSingle, LeavesEveryOtherTokenToParseReal) {
  std::fenv_t caller;
  HoldConversionEnvironment(caller);
  for (std::string token : {"12345678", "1234.5678", "0.0000001", "-00000000", "1E2", "1e2", ".",
                            "-.", "+", "-", "1.2.3", "1,5", "$5", "5x", "1-2", "--5", "+-5", "5-",
                            "123456789012345"}) {
    SCOPED_TRACE(token);
    std::string text = token + std::string(16, ' ');
    float single = 42;
    EXPECT_FALSE(ParseShortSingle(reinterpret_cast<const uint8_t*>(text.data()), token.size(),
                                  single));
    EXPECT_EQ(single, 42);
  }
  ReleaseConversionEnvironment(caller);
  // Outside a run there is no environment to convert in.
  float single = 42;
  EXPECT_FALSE(ParseShortSingle(reinterpret_cast<const uint8_t*>("2.5             "), 3, single));
  EXPECT_EQ(single, 42);
}

TEST(StoreSingle, RoundsToNearestTiesToEven) {
  struct Row {
    long double value;
    float single;
  };
  const Row rows[] = {
      {1.0L + 0x1p-24L, 1.0f},                          // tie, down to even
      {1.0L + 3 * 0x1p-24L, 1.0f + 0x1p-22f},           // tie, up to even
      {1.0L + 0x1p-24L + 0x1p-60L, 1.0f + 0x1p-23f},    // just above the tie
      {-(1.0L + 0x1p-24L), -1.0f},
      {FLT_MAX, FLT_MAX},
      {0x1p128L - 0x1p103L - 0x1p64L, FLT_MAX},         // just below the overflow tie
      {0x1p-149L, 0x1p-149f},                           // the smallest subnormal
      {1.5L * 0x1p-149L, 0x1p-148f},                    // subnormal tie, up to even
      {2.5L * 0x1p-149L, 0x1p-148f},                    // subnormal tie, down to even
      {0x1p-150L, 0.0f},                                // tie between 0 and the smallest
      {0x1p-150L + 0x1p-170L, 0x1p-149f},
      {0x1p-126L - 0x1p-151L, 0x1p-126f},               // rounds up to the smallest normal
      {1e-46L, 0.0f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<double>(row.value));
    float stored = StoreSingle(row.value);
    EXPECT_EQ(stored, row.single);
    EXPECT_EQ(std::signbit(stored), std::signbit(row.single));
  }
  float negativeZero = StoreSingle(-1e-46L);
  EXPECT_EQ(negativeZero, 0.0f);
  EXPECT_TRUE(std::signbit(negativeZero));
}

TEST(StoreSingle, ReadValuesNearTheSingleLimit) {
  EXPECT_EQ(StoreSingle(ParseOk("3.4E38")), 3.4E38f);
  EXPECT_EQ(StoreSingle(ParseOk("3.40282347E38")), FLT_MAX);
  EXPECT_EQ(StoreSingle(ParseOk("-3.40282347E38")), -FLT_MAX);
  EXPECT_EQ(StoreSingle(ParseOk("1.17549435E-38")), FLT_MIN);
  EXPECT_EQ(StoreSingle(ParseOk("1E-4998")), 0.0f);
}

// Runs the store inside a run with the standard output sent to a file;
// returned tells whether the store came back.
testkit::RunResult RunStore(long double value, bool& returned) {
  returned = false;
  return testkit::CaptureFlow([value, &returned] {
    CheckSingle(value, 0x0A5C);
    StoreSingle(value);
    returned = true;
  });
}

TEST(CheckSingle, BeyondTheLargestSingleEndsTheRunWith205) {
  for (long double value : {1E39L, -1E39L, 0x1p128L - 0x1p103L, 1E4000L, LDBL_MAX}) {
    SCOPED_TRACE(static_cast<double>(value));
    bool returned;
    testkit::RunResult run = RunStore(value, returned);
    EXPECT_EQ(run.exitCode, 205);
    EXPECT_FALSE(returned);
    EXPECT_EQ(run.console, "Runtime error 205 at 0000:0A5C.\r\n");
  }
  bool returned;
  testkit::RunResult run = RunStore(FLT_MAX, returned);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(returned);
  EXPECT_EQ(run.console, "");
}

// ---------------------------------------------------------------------------

// What a conversion inside a run saw of the environment.
struct InRun {
  int rounding;
  int traps;
  long double tenth;
  int flagsAfterUnderflow;
} inRun;
bool endRunWithError;

void ConvertInRun() {
  inRun.rounding = std::fegetround();
  inRun.traps = fegetexcept();
  inRun.tenth = ParseOk("0.1");
  ParseOk("1E-4940");
  // The run holds the environment: the conversion's flags stay until it ends.
  inRun.flagsAfterUnderflow = std::fetestexcept(FE_UNDERFLOW | FE_INEXACT);
  if (endRunWithError) ErrorExit(205, 0x0A5C);
}

// Puts back the default environment when the test ends, however it ends.
struct DefaultEnvironmentAfter {
  ~DefaultEnvironmentAfter() {
    fedisableexcept(FE_ALL_EXCEPT);
    std::feclearexcept(FE_ALL_EXCEPT);
    std::fesetround(FE_TONEAREST);
  }
};

TEST(ConversionEnvironment, ARunSetsItUpOnceAndGivesTheCallersBack) {
  DefaultEnvironmentAfter restore;
  for (bool error : {false, true}) {
    endRunWithError = error;
    inRun = InRun{};
    // The caller rounds upward, has a flag raised and traps invalid operations.
    std::fesetround(FE_UPWARD);
    std::feclearexcept(FE_ALL_EXCEPT);
    std::feraiseexcept(FE_DIVBYZERO);
    feenableexcept(FE_INVALID);
    int code = testkit::CaptureFlow(ConvertInRun).exitCode;
    int rounding = std::fegetround();
    int flags = std::fetestexcept(FE_ALL_EXCEPT);
    int traps = fegetexcept();
    fedisableexcept(FE_ALL_EXCEPT);

    const char* how = error ? "ended by an error" : "ended normally";
    EXPECT_EQ(code, error ? 205 : 0) << how;
    EXPECT_EQ(inRun.rounding, FE_TONEAREST) << how;
    EXPECT_EQ(inRun.traps, 0) << how;
    EXPECT_EQ(inRun.tenth, 0.1L) << how;  // rounded to nearest, not upward
    EXPECT_EQ(inRun.flagsAfterUnderflow, FE_UNDERFLOW | FE_INEXACT) << how;
    EXPECT_EQ(rounding, FE_UPWARD) << how;
    EXPECT_EQ(flags, FE_DIVBYZERO) << how;
    EXPECT_EQ(traps, FE_INVALID) << how;
  }
}

// ---------------------------------------------------------------------------

std::string Shortest(float value) {
  char text[RealTextMax];
  size_t count = ShortestRealText(value, text);
  return std::string(text, count);
}

bool ReadsBack(const std::string& text, float value) {
  long double read;
  if (!Parse(text, read) || !FitsSingle(read)) return false;
  return std::bit_cast<uint32_t>(StoreSingle(read)) == std::bit_cast<uint32_t>(value);
}

TEST(ShortestRealText, WellKnownValues) {
  struct Case {
    float value;
    const char* text;
  } cases[] = {
      {5.5f, "5.5"},        {3.0f, "3"},          {-3.5f, "-3.5"},
      {5.75f, "5.75"},      {0.0f, "0"},          {-0.0f, "-0"},
      {0.1f, "0.1"},        {2.0166667f, "2.0166667"},
      {FLT_MAX, "3.4028235e+38"}, {-FLT_MAX, "-3.4028235e+38"},
      {0x1p-149f, "1e-45"}, {FLT_MIN, "1.1754944e-38"},
  };
  for (const Case& c : cases) EXPECT_EQ(Shortest(c.value), c.text) << c.text;
}

// Whole quarters below 1000 are written by hand: the same text as the
// shortest that a correctly rounded writer gives, for each of them and the
// values about them.
TEST(ShortestRealText, QuartersAreTheirShortestText) {
  int quarters = 0;
  for (int k = -4000; k <= 4000; ++k) {
    for (float value : {k / 4.0f, std::nextafter(k / 4.0f, 2000.0f), std::nextafter(k / 4.0f, -2000.0f)}) {
      char expected[RealTextMax];
      auto end = std::to_chars(expected, expected + RealTextMax, value).ptr;
      ASSERT_EQ(Shortest(value), std::string(expected, end)) << value;
    }
    ++quarters;
  }
  EXPECT_EQ(quarters, 8001);
  EXPECT_EQ(Shortest(-0.0f), "-0");
  EXPECT_EQ(Shortest(999.75f), "999.75");
  EXPECT_EQ(Shortest(1000.25f), "1000.25");
}

TEST(ShortestRealText, NoTextForInfinitiesAndNaNs) {
  for (uint32_t bits : {0x7F800000u, 0xFF800000u, 0x7FC00000u, 0xFFFFFFFFu, 0x7F800001u}) {
    EXPECT_EQ(Shortest(std::bit_cast<float>(bits)), "") << std::hex << bits;
  }
}

// Every exponent, both signs, subnormals and the ends of each binade, with
// a spread of significands: each text reads back to the same bits, is a
// valid real token, and has no more digits than the shortest text that tells
// the value apart from its neighbours.
TEST(ShortestRealText, ReadsBackExactlyAcrossTheWholeRange) {
  const uint32_t significands[] = {0x000000, 0x000001, 0x000002, 0x0FFFFF, 0x100000, 0x2AAAAA,
                                   0x3FFFFF, 0x400000, 0x555555, 0x6DB6DB, 0x7FFFFE, 0x7FFFFF};
  uint32_t random = 12345;
  int checked = 0;
  for (uint32_t sign = 0; sign < 2; ++sign) {
    for (uint32_t exponent = 0; exponent < 255; ++exponent) {
      for (int k = 0; k < 40; ++k) {
        random = random * 1664525u + 1013904223u;
        uint32_t significand = k < 12 ? significands[k] : random & 0x7FFFFF;
        uint32_t bits = sign << 31 | exponent << 23 | significand;
        float value = std::bit_cast<float>(bits);
        std::string text = Shortest(value);
        ASSERT_FALSE(text.empty()) << std::hex << bits;
        ASSERT_LE(text.size(), 15u) << text;
        EXPECT_TRUE(ReadsBack(text, value)) << std::hex << bits << " " << text;
        char correctlyRounded[RealTextMax];
        auto end = std::to_chars(correctlyRounded, correctlyRounded + RealTextMax, value).ptr;
        EXPECT_LE(text.size(), static_cast<size_t>(end - correctlyRounded) + 1) << text;
        ++checked;
      }
    }
  }
  EXPECT_EQ(checked, 2 * 255 * 40);
}

// All 2^32 patterns, too long for every run: run it with
// --gtest_also_run_disabled_tests --gtest_filter='ShortestRealText.DISABLED_EveryPattern'
TEST(ShortestRealText, DISABLED_EveryPattern) {
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> workers;
  std::atomic<uint64_t> failures{0};
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([t, threads, &failures] {
      for (uint64_t bits = t; bits <= 0xFFFFFFFFu; bits += threads) {
        float value = std::bit_cast<float>(static_cast<uint32_t>(bits));
        if (!std::isfinite(value)) continue;
        char text[RealTextMax];
        size_t count = ShortestRealText(value, text);
        if (count == 0 || !ReadsBack(std::string(text, count), value)) ++failures;
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(failures, 0u);
}

}  // namespace
}  // namespace popr
