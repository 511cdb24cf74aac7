/*
 * Pins the bytes of each record layout: a record is filled, encoded into a fixed array and
 * compared with bytes written out by hand, so a changed offset, width or byte order fails here.
 * Zone entries are set through At, which counts from 1, while the byte offsets count from 0.
 */
#include "translator/records.h"

#include <gtest/gtest.h>

#include <vector>

namespace popr {
namespace {

template <size_t N>
std::vector<uint8_t> Bytes(const uint8_t (&bytes)[N]) {
  return std::vector<uint8_t>(bytes, bytes + N);
}

std::vector<uint8_t> Repeat(std::vector<uint8_t> unit, int times) {
  std::vector<uint8_t> out;
  for (int k = 0; k < times; ++k) out.insert(out.end(), unit.begin(), unit.end());
  return out;
}

TEST(RecordLayout, TmzZoneWithOneValueThenUnfilledEntries) {
  arrpopr1 record;
  for (int k = 1; k <= 20; ++k) record.At(k) = {MaxDate, 0.0f};
  record.At(1) = {MinDate, 3.0f};
  uint8_t bytes[arrpopr1Size];
  EncodeRecord(record, bytes);
  // MinDate is -2399270, hex FFDB63DA, stored low byte first; 3.0 as a single is hex 40400000. The
  // 19 repeats below bring the total to 8 + 19 * 8 = 160 bytes.
  std::vector<uint8_t> expected = {0xDA, 0x63, 0xDB, 0xFF, 0x00, 0x00, 0x40, 0x40};
  auto unfilled = Repeat({0xCC, 0xEE, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x00}, 19);
  expected.insert(expected.end(), unfilled.begin(), unfilled.end());
  EXPECT_EQ(Bytes(bytes), expected);
}

TEST(RecordLayout, TmzValuesAreLittleEndianSingles) {
  arrpopr1 record{};
  record.At(2) = {44695, 5.5f};
  // Negative zero differs from zero in the sign bit alone, so its last byte is 80; BadDate is -1,
  // four bytes of FF.
  record.At(20) = {BadDate, -0.0f};
  uint8_t bytes[arrpopr1Size];
  EncodeRecord(record, bytes);
  // Entry 2 starts at (2 - 1) * 8 = 8, and entry 20, the last, at 152.
  EXPECT_EQ(std::vector<uint8_t>(bytes + 8, bytes + 16),
            (std::vector<uint8_t>{0x97, 0xAE, 0x00, 0x00, 0x00, 0x00, 0xB0, 0x40}));
  EXPECT_EQ(std::vector<uint8_t>(bytes + 152, bytes + 160),
            (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80}));
}

TEST(RecordLayout, TznEntriesAreFiveBytesWithoutAlignment) {
  arrpopr record;
  for (int k = 1; k <= 10; ++k) record.At(k) = {MaxDate, 0};
  record.At(1) = {MinDate, -1};
  record.At(10) = {44695, 127};
  uint8_t bytes[arrpoprSize];
  EncodeRecord(record, bytes);
  std::vector<uint8_t> expected = {0xDA, 0x63, 0xDB, 0xFF, 0xFF};
  auto unfilled = Repeat({0xCC, 0xEE, 0x0B, 0x00, 0x00}, 8);
  expected.insert(expected.end(), unfilled.begin(), unfilled.end());
  // 44695 is hex AE97. The whole comes to 5 + 8 * 5 + 5 = 50 bytes, so a single byte of padding
  // would show.
  expected.insert(expected.end(), {0x97, 0xAE, 0x00, 0x00, 0x7F});
  EXPECT_EQ(Bytes(bytes), expected);
}

TEST(RecordLayout, SummerSentinels) {
  uint8_t bytes[somRecSize];
  EncodeRecord(OpeningSentinel(), bytes);
  EXPECT_EQ(Bytes(bytes), (std::vector<uint8_t>{0xDA, 0x63, 0xDB, 0xFF, 0x00, 0xDA, 0x63, 0xDB,
                                                0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0xDA, 0x63,
                                                0xDB, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00}));
  EncodeRecord(ClosingSentinel(), bytes);
  // Both closing times are MaxTime, 86399 or hex 1517F, where the opening record has 0.
  EXPECT_EQ(Bytes(bytes), (std::vector<uint8_t>{0xCC, 0xEE, 0x0B, 0x00, 0x00, 0xCC, 0xEE, 0x0B,
                                                0x00, 0x7F, 0x51, 0x01, 0x00, 0x00, 0xCC, 0xEE,
                                                0x0B, 0x00, 0x7F, 0x51, 0x01, 0x00, 0x00}));
}

TEST(RecordLayout, SummerYearRecordFieldOffsets) {
  // 2010: 1 January is day 55197; 28 March 02:00 LASTSUNDAY, 31 October 03:00.
  somRec record{55197, -2, {55283, 7200}, 1, {55500, 10800}, 0};
  uint8_t bytes[somRecSize];
  EncodeRecord(record, bytes);
  // The value -2 is the fifth byte, FE, and the summer date 55283, hex D7F3, follows it directly
  // at offset 5.
  EXPECT_EQ(Bytes(bytes), (std::vector<uint8_t>{0x9D, 0xD7, 0x00, 0x00, 0xFE, 0xF3, 0xD7, 0x00,
                                                0x00, 0x20, 0x1C, 0x00, 0x00, 0x01, 0xCC, 0xD8,
                                                0x00, 0x00, 0x30, 0x2A, 0x00, 0x00, 0x00}));
}

}  // namespace
}  // namespace popr
