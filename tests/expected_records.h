// The record bytes the end-to-end tests expect, built by encoders of their
// own from the layouts the README gives, apart from the translator's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace popr::cli {

std::string Le32(int32_t value);
std::string Single(float value);
// Modified Julian Day of a Gregorian date.
int32_t Mjd(int year, int month, int day);

struct TmzEntry {
  int32_t dat;
  float popr;
};
struct TznEntry {
  int32_t dat;
  int8_t popr;
};
// A zone record: the entries given, then unfilled ones up to 20 (TMZ) or 10 (TZN).
std::string TmzRecord(const std::vector<TmzEntry>& entries);
std::string TznRecord(const std::vector<TznEntry>& entries);
std::string SomRecord(int32_t year, int8_t value, int32_t summerDate, int32_t summerTime,
                      uint8_t keys, int32_t winterDate, int32_t winterTime, uint8_t keyw);
std::string OpeningSentinel();
std::string ClosingSentinel();

inline constexpr int32_t MinDate = -2399270;
inline constexpr int32_t MaxDate = 782028;

}  // namespace popr::cli
