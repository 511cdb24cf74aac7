/*
 * Builds zone and summer records as byte strings and takes zone records apart again, by shifts, so
 * the host's byte order plays no part. Singles pass through their bit pattern into the 32-bit
 * integer helpers, in both directions. Fields are joined without padding, which makes a TMZ record
 * 160 bytes and a TZN record 50. The reader steps by those same sizes, so an entry's width must
 * change on both sides.
 */
#include "tests/support/records.h"

#include <bit>
#include <cstring>

namespace popr::testkit {

std::string Le32(int32_t value) {
  uint32_t bits = static_cast<uint32_t>(value);
  std::string out(4, '\0');
  for (int k = 0; k < 4; ++k) out[k] = static_cast<char>((bits >> (8 * k)) & 0xFF);
  return out;
}

std::string Single(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return Le32(static_cast<int32_t>(bits));
}

int32_t Le32At(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  // The highest byte goes in first, hence the count down; at() throws when the field runs past the
  // end.
  for (int k = 3; k >= 0; --k) value = value << 8 | static_cast<uint8_t>(bytes.at(at + k));
  return static_cast<int32_t>(value);
}

float SingleAt(const std::string& bytes, size_t at) {
  uint32_t bits = static_cast<uint32_t>(Le32At(bytes, at));
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

int32_t Mjd(int year, int month, int day) {
  // Days from 1 March of year 0 of the proleptic Gregorian calendar.
  int y = month <= 2 ? year - 1 : year;
  // Division truncates toward zero, so a negative y is lowered first: -1 gives era -1 and yoe 399.
  int era = (y >= 0 ? y : y - 399) / 400;
  int yoe = y - era * 400;
  // March becomes 0 and February 11, which puts the leap day at the end of the counted year.
  int mp = (month + 9) % 12;
  int doy = (153 * mp + 2) / 5 + day - 1;
  // Mjd(1981, 4, 1) has era 4, yoe 381, doy 31 and doe 139188, so days is 723576 and the result
  // 44695.
  int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  int32_t days = era * 146097 + doe;
  return days - 678881;  // 17 November 1858 is day 678881 of that count
}

std::string TmzRecord(const std::vector<TmzEntry>& entries) {
  std::string out;
  for (size_t k = 0; k < 20; ++k) {
    TmzEntry e = k < entries.size() ? entries[k] : TmzEntry{Latest, 0.0f};
    out += Le32(e.day) + Single(e.value);
  }
  return out;
}

std::string TznRecord(const std::vector<TznEntry>& entries) {
  std::string out;
  for (size_t k = 0; k < 10; ++k) {
    TznEntry e = k < entries.size() ? entries[k] : TznEntry{Latest, 0};
    out += Le32(e.day) + std::string(1, static_cast<char>(e.value));
  }
  return out;
}

std::string SomRecord(int32_t year, int8_t value, int32_t summerDay, int32_t summerTime,
                      uint8_t keys, int32_t winterDay, int32_t winterTime, uint8_t keyw) {
  return Le32(year) + std::string(1, static_cast<char>(value)) + Le32(summerDay) + Le32(summerTime) +
         std::string(1, static_cast<char>(keys)) + Le32(winterDay) + Le32(winterTime) +
         std::string(1, static_cast<char>(keyw));
}

std::string OpeningRecord() { return SomRecord(Earliest, 0, Earliest, 0, 0, Earliest, 0, 0); }
std::string ClosingRecord() { return SomRecord(Latest, 0, Latest, 86399, 0, Latest, 86399, 0); }

uint32_t ZoneEntry::Bits() const { return std::bit_cast<uint32_t>(value); }

// The bits are compared because -0.0f == 0.0f holds for the values.
bool ZoneEntry::Unused() const { return day == Latest && Bits() == 0; }

std::vector<std::vector<ZoneEntry>> ZoneRecords(const std::string& bytes, bool tmz) {
  // TMZ: 20 entries of a day and a single; TZN: 10 of a day and a byte.
  size_t entries = tmz ? 20 : 10, width = tmz ? 8 : 5, size = entries * width;
  std::vector<std::vector<ZoneEntry>> records;
  for (size_t at = 0; at + size <= bytes.size(); at += size) {
    std::vector<ZoneEntry> record;
    for (size_t k = 0; k < entries; ++k) {
      size_t entry = at + k * width;
      // The signed cast makes byte 0x80 read as -128, not 128.
      float value = tmz ? SingleAt(bytes, entry + 4) : static_cast<int8_t>(bytes.at(entry + 4));
      record.push_back(ZoneEntry{Le32At(bytes, entry), value});
    }
    records.push_back(record);
  }
  return records;
}

size_t UsedEntries(const std::vector<ZoneEntry>& record) {
  size_t used = record.empty() ? 0 : 1;
  for (size_t k = 1; k < record.size(); ++k) {
    // The scan goes on past a fill, so a used entry behind it still raises the count.
    if (!record[k].Unused()) used = k + 1;
  }
  return used;
}

}  // namespace popr::testkit
