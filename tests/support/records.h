// Record bytes built by hand and read back by hand, little-endian as the
// README gives the layouts, apart from the records library: what the tests
// expect and how they look into what was written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace popr::testkit {

inline constexpr int32_t Earliest = -2399270;  // 1 January -4710
inline constexpr int32_t Latest = 782028;      // 31 December 3999

std::string Le32(int32_t value);
std::string Single(float value);
// The 32-bit field at offset at of bytes, and the single it holds.
int32_t Le32At(const std::string& bytes, size_t at);
float SingleAt(const std::string& bytes, size_t at);
// Modified Julian Day of a Gregorian date.
int32_t Mjd(int year, int month, int day);

struct TmzEntry {
  int32_t day;
  float value;
};
struct TznEntry {
  int32_t day;
  int8_t value;
};
// A zone record: the entries given, then unused ones (latest date, 0) up to
// 20 (TMZ) or 10 (TZN).
std::string TmzRecord(const std::vector<TmzEntry>& entries);
std::string TznRecord(const std::vector<TznEntry>& entries);
std::string SomRecord(int32_t year, int8_t value, int32_t summerDay, int32_t summerTime,
                      uint8_t keys, int32_t winterDay, int32_t winterTime, uint8_t keyw);
// The first and the last record of every .som file.
std::string OpeningRecord();
std::string ClosingRecord();

}  // namespace popr::testkit
