// Record bytes built by hand and read back by hand, little-endian as the
// README gives the layouts, apart from the records library: what the tests
// expect and how they look into what was written. Tests decode what popr
// wrote here, never with the code under test.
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

// One entry of a zone record as its bytes hold it: the day, and the value,
// a TMZ single or a TZN byte (which a single holds exactly).
struct ZoneEntry {
  int32_t day;
  float value;
  // The value's bits: a negative zero is a value of its own.
  uint32_t Bits() const;
  // The fill of an unused entry: the latest date and a positive zero.
  bool Unused() const;
};
// The zone records of a .tmz (tmz) or a .tzn file's bytes, each with all
// its 20 or 10 entries; a part of a record at the end is left out.
std::vector<std::vector<ZoneEntry>> ZoneRecords(const std::string& bytes, bool tmz);
// The entries that popr wrote from its table: entry 1 and those after it
// up to the last that is not the fill.
size_t UsedEntries(const std::vector<ZoneEntry>& record);

}  // namespace popr::testkit
