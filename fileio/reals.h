// Real numbers as the text files hold them, converted in 80-bit extended
// precision, and their store into single precision.
#pragma once

#include <cfenv>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace popr {

static_assert(std::numeric_limits<long double>::digits == 64,
              "popr reads real numbers in 80-bit extended precision: it needs a long double "
              "with a 64-bit significand (x86-64 with g++)");

// The conversion runs with every floating-point exception masked and
// rounding to nearest. A run sets that up once, at its start, and gives the
// caller's environment (rounding, masks and flags) back when it ends: setting
// it up and restoring it around every number would cost more than the
// conversion. Outside a held environment every conversion sets it up and
// restores it by itself.
void HoldConversionEnvironment(std::fenv_t& caller);
void ReleaseConversionEnvironment(const std::fenv_t& caller);

// Converts a whole real token: optional sign, mantissa digits with an optional
// ".", optional "E" or "e" and an exponent by the numeric rule (-4998..4998).
// False for a malformed token or a value beyond the extended range.
bool ParseReal(const uint8_t* text, size_t count, long double& value);

// ParseReal for a token that is followed by a separator (text[count] can be
// read and is a character of code 0 to 32): the same result, with fewer
// tests on the way.
bool ParseSeparatedReal(const uint8_t* text, size_t count, long double& value);

// StoreSingle(value) of ParseReal's value, for the usual token: a plain
// mantissa (a sign, digits and a point) of one to seven digits, read within
// a run's conversion environment. Its value a / 10^f (a below 2^24, f at
// most 7) is never a point halfway between two singles, whose odd
// significands of 25 bits no such quotient has, and lies at least 2^-48 of
// itself away from every one. a times the double nearest 10^-f lies within
// 2^-51 of it, so the two round to the same single, as the extended value
// does: the single is found in double precision, by a product (a division
// held up every value line for its result). The singles of the last tokens
// of up to eight characters are kept, by their characters, for the run:
// tables write a few values again and again, and one found there waits for
// no conversion. The token has count characters (from 1), each a token
// character as the reading takes them (none of codes 0 to 32): the singles
// are kept by the characters with zero bytes after them, and a token with a
// zero byte in it would be found as a shorter one kept before, or in a
// place not yet filled. Sixteen characters can be read from text. False,
// with single untouched, for every other token or outside a run; the token
// is then ParseReal's to convert.
bool ParseShortSingle(const uint8_t* text, size_t count, float& single);

// Whether value rounds to a finite single: below the halfway point between
// the largest single and 2^128 in magnitude.
bool FitsSingle(long double value);

// value rounded to the nearest single, ties to even. The run checks
// FitsSingle first (CheckSingle), so a value beyond the range never gets here.
float StoreSingle(long double value);

// The shortest text of a real token that ParseReal and StoreSingle turn back
// into exactly value (the same bits: "-0" for a negative zero), written to
// out with no terminator; its length, or 0 for an infinity or a NaN, which no
// token gives. out needs RealTextMax characters.
inline constexpr size_t RealTextMax = 32;
size_t ShortestRealText(float value, char (&out)[RealTextMax]);

}  // namespace popr
