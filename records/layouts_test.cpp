/*
 * Pins the record layouts to literal bytes and checks that decoding undoes encoding. The encoder
 * tests fill a record, encode it and compare with bytes written out by hand, so a mistake made
 * alike in encoder and decoder cannot hide as it could in the round trip alone. The last test goes
 * the other way, from literal bytes to field values. No state is shared between the tests.
 */
#include "records/layouts.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace popr {
namespace {

// Taking the array by reference lets N be deduced, so the whole record is copied; as a vector it
// can be compared and printed by EXPECT_EQ.
template <size_t N>
std::vector<uint8_t> Bytes(const uint8_t (&bytes)[N]) {
  return std::vector<uint8_t>(bytes, bytes + N);
}

std::vector<uint8_t> Repeat(std::vector<uint8_t> unit, int times) {
  std::vector<uint8_t> out;
  for (int k = 0; k < times; ++k) out.insert(out.end(), unit.begin(), unit.end());
  return out;
}

// Entry 1 gives -2399270 as DA 63 DB FF and 3.0f, whose bits are 0x40400000, as 00 00 40 40. The
// 19 fill entries of 8 bytes bring the total to 8 + 152 = 160.
TEST(RecordLayout, TmzZoneWithOneValueThenUnfilledEntries) {
  TmzZone record;
  for (int k = 1; k <= 20; ++k) record.At(k) = {MaxDate, 0.0f};
  record.At(1) = {MinDate, 3.0f};
  uint8_t bytes[TmzZone::Size];
  EncodeRecord(record, bytes);
  std::vector<uint8_t> expected = {0xDA, 0x63, 0xDB, 0xFF, 0x00, 0x00, 0x40, 0x40};
  auto unfilled = Repeat({0xCC, 0xEE, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x00}, 19);
  expected.insert(expected.end(), unfilled.begin(), unfilled.end());
  EXPECT_EQ(Bytes(bytes), expected);
}

TEST(RecordLayout, TmzValuesAreLittleEndianSingles) {
  // The braces zero the entries that are not set below. Only two slices are compared: entry 2 at
  // bytes 8 to 15 and entry 20 at 152 to 159, the end of the record.
  TmzZone record{};
  record.At(2) = {44695, 5.5f};
  record.At(20) = {BadDate, -0.0f};
  uint8_t bytes[TmzZone::Size];
  // Negative zero differs from zero in the sign bit alone, which lands in the last byte as 0x80.
  // An encoder that went by numeric value could lose it.
  EncodeRecord(record, bytes);
  EXPECT_EQ(std::vector<uint8_t>(bytes + 8, bytes + 16),
            (std::vector<uint8_t>{0x97, 0xAE, 0x00, 0x00, 0x00, 0x00, 0xB0, 0x40}));
  EXPECT_EQ(std::vector<uint8_t>(bytes + 152, bytes + 160),
            (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80}));
}

// Entry 10 must start at byte 45, after 5 bytes for entry 1 and 8 * 5 for the fill; padding to 8
// bytes per entry would move it. The corrections -1 and 127 become 0xFF and 0x7F.
TEST(RecordLayout, TznEntriesAreFiveBytesWithoutAlignment) {
  TznZone record;
  for (int k = 1; k <= 10; ++k) record.At(k) = {MaxDate, 0};
  record.At(1) = {MinDate, -1};
  record.At(10) = {44695, 127};
  uint8_t bytes[TznZone::Size];
  EncodeRecord(record, bytes);
  std::vector<uint8_t> expected = {0xDA, 0x63, 0xDB, 0xFF, 0xFF};
  auto unfilled = Repeat({0xCC, 0xEE, 0x0B, 0x00, 0x00}, 8);
  expected.insert(expected.end(), unfilled.begin(), unfilled.end());
  expected.insert(expected.end(), {0x97, 0xAE, 0x00, 0x00, 0x7F});
  EXPECT_EQ(Bytes(bytes), expected);
}

TEST(RecordLayout, SummerSentinels) {
  uint8_t bytes[YearRecord::Size];
  EncodeRecord(OpeningSentinel(), bytes);
  EXPECT_EQ(Bytes(bytes), (std::vector<uint8_t>{0xDA, 0x63, 0xDB, 0xFF, 0x00, 0xDA, 0x63, 0xDB,
                                                0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0xDA, 0x63,
                                                0xDB, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00}));
  // The closing record differs from the opening one in its times too: 7F 51 01 00 is 0x1517F, or
  // 86399, the last second of a day.
  EncodeRecord(ClosingSentinel(), bytes);
  EXPECT_EQ(Bytes(bytes), (std::vector<uint8_t>{0xCC, 0xEE, 0x0B, 0x00, 0x00, 0xCC, 0xEE, 0x0B,
                                                0x00, 0x7F, 0x51, 0x01, 0x00, 0x00, 0xCC, 0xEE,
                                                0x0B, 0x00, 0x7F, 0x51, 0x01, 0x00, 0x00}));
}

// The dates and times all differ, so a field at a wrong offset shows. The value -2 is 0xFE at byte
// 4, 7200 is 20 1C 00 00 from byte 9, and 55500 is CC D8 00 00 from byte 14.
TEST(RecordLayout, SummerYearRecordFieldOffsets) {
  // 2010: 1 January is day 55197; 28 March 02:00 LASTSUNDAY, 31 October 03:00.
  YearRecord record{55197, -2, {55283, 7200}, 1, {55500, 10800}, 0};
  uint8_t bytes[YearRecord::Size];
  EncodeRecord(record, bytes);
  EXPECT_EQ(Bytes(bytes), (std::vector<uint8_t>{0x9D, 0xD7, 0x00, 0x00, 0xFE, 0xF3, 0xD7, 0x00,
                                                0x00, 0x20, 0x1C, 0x00, 0x00, 0x01, 0xCC, 0xD8,
                                                0x00, 0x00, 0x30, 0x2A, 0x00, 0x00, 0x00}));
}

// Decoding is the writer's other half: what a record encodes to decodes back
// to the same values, bit for bit (a negative zero and a NaN payload too).
TEST(RecordLayout, DecodeGivesBackWhatWasEncoded) {
  TmzZone tmz;
  for (int k = 1; k <= TmzZone::Entries; ++k) {
    // Each entry gets its own day and its own NaN payload, so entries that changed places would be
    // noticed. Entries 2 and 3 are then replaced by a negative zero and the smallest subnormal,
    // whose bits are 0x00000001.
    tmz.At(k) = {MinDate + 40000 * k, std::bit_cast<float>(0x7FC00001u + static_cast<uint32_t>(k))};
  }
  tmz.At(2) = {BadDate, -0.0f};
  tmz.At(3) = {MaxDate, 0x1p-149f};
  uint8_t tmzBytes[TmzZone::Size];
  EncodeRecord(tmz, tmzBytes);
  TmzZone tmzBack{};
  DecodeRecord(tmzBytes, tmzBack);
  for (int k = 1; k <= TmzZone::Entries; ++k) {
    EXPECT_EQ(tmzBack.At(k).day, tmz.At(k).day) << k;
    // The bits are compared because a NaN is not equal to itself, while -0.0f and 0.0f compare
    // equal.
    EXPECT_EQ(std::bit_cast<uint32_t>(tmzBack.At(k).correction),
              std::bit_cast<uint32_t>(tmz.At(k).correction))
        << k;
  }

  TznZone tzn;
  for (int k = 1; k <= TznZone::Entries; ++k) {
    // The signs alternate near both ends of int8_t: 126 for k = 1, -126 for k = 2, down to -118
    // for k = 10. A decoder that read the byte as unsigned would fail on the even entries.
    tzn.At(k) = {-123456 * k, static_cast<int8_t>(k % 2 == 0 ? -128 + k : 127 - k)};
  }
  uint8_t tznBytes[TznZone::Size];
  EncodeRecord(tzn, tznBytes);
  TznZone tznBack{};
  DecodeRecord(tznBytes, tznBack);
  for (int k = 1; k <= TznZone::Entries; ++k) {
    EXPECT_EQ(tznBack.At(k).day, tzn.At(k).day) << k;
    EXPECT_EQ(tznBack.At(k).correction, tzn.At(k).correction) << k;
  }

  // The two flags differ, as do the two switches, so summer and winter fields cannot be swapped
  // unnoticed; -128 is the lowest value an int8_t holds.
  YearRecord year{55197, -128, {BadDate, BadTime}, 1, {MaxDate, MaxTime}, 0};
  uint8_t yearBytes[YearRecord::Size];
  EncodeRecord(year, yearBytes);
  YearRecord yearBack{};
  DecodeRecord(yearBytes, yearBack);
  EXPECT_EQ(yearBack.yearStart, year.yearStart);
  EXPECT_EQ(yearBack.value, year.value);
  EXPECT_EQ(yearBack.summerSwitch.D, year.summerSwitch.D);
  EXPECT_EQ(yearBack.summerSwitch.T, year.summerSwitch.T);
  EXPECT_EQ(yearBack.summerOnLastSunday, year.summerOnLastSunday);
  EXPECT_EQ(yearBack.winterSwitch.D, year.winterSwitch.D);
  EXPECT_EQ(yearBack.winterSwitch.T, year.winterSwitch.T);
  EXPECT_EQ(yearBack.winterOnLastSunday, year.winterOnLastSunday);
}

// The byte examples of the manual, read back.
TEST(RecordLayout, DecodeReadsTheManualsExamples) {
  uint8_t tmzBytes[TmzZone::Size];
  const uint8_t first[8] = {0xDA, 0x63, 0xDB, 0xFF, 0x00, 0x00, 0x40, 0x40};
  const uint8_t unfilled[8] = {0xCC, 0xEE, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x00};
  std::memcpy(tmzBytes, first, 8);
  for (int k = 1; k < TmzZone::Entries; ++k) std::memcpy(tmzBytes + 8 * k, unfilled, 8);
  TmzZone tmz;
  DecodeRecord(tmzBytes, tmz);
  EXPECT_EQ(tmz.At(1).day, MinDate);
  EXPECT_EQ(tmz.At(1).correction, 3.0f);
  EXPECT_EQ(tmz.At(20).day, MaxDate);
  EXPECT_EQ(tmz.At(20).correction, 0.0f);
  // EXPECT_EQ with 0.0f would accept a negative zero, which UsedEntries does not count as fill.
  EXPECT_FALSE(std::signbit(tmz.At(20).correction));

  uint8_t tznBytes[TznZone::Size] = {0xDA, 0x63, 0xDB, 0xFF, 0xFF};
  // The first five bytes of the TMZ fill serve as TZN fill too: the same day, then a zero byte for
  // the correction.
  for (int k = 1; k < TznZone::Entries; ++k) std::memcpy(tznBytes + 5 * k, unfilled, 5);
  TznZone tzn;
  DecodeRecord(tznBytes, tzn);
  EXPECT_EQ(tzn.At(1).day, MinDate);
  EXPECT_EQ(tzn.At(1).correction, -1);
  EXPECT_EQ(tzn.At(10).day, MaxDate);
  EXPECT_EQ(tzn.At(10).correction, 0);

  const uint8_t closing[YearRecord::Size] = {0xCC, 0xEE, 0x0B, 0x00, 0x00, 0xCC, 0xEE, 0x0B,
                                             0x00, 0x7F, 0x51, 0x01, 0x00, 0x00, 0xCC, 0xEE,
                                             0x0B, 0x00, 0x7F, 0x51, 0x01, 0x00, 0x00};
  YearRecord year;
  DecodeRecord(closing, year);
  YearRecord expected = ClosingSentinel();
  EXPECT_EQ(year.yearStart, expected.yearStart);
  EXPECT_EQ(year.summerSwitch.D, MaxDate);
  EXPECT_EQ(year.summerSwitch.T, MaxTime);
  EXPECT_EQ(year.winterSwitch.D, MaxDate);
  EXPECT_EQ(year.winterSwitch.T, MaxTime);
  EXPECT_EQ(year.value, 0);
  EXPECT_EQ(year.summerOnLastSunday, 0);
  EXPECT_EQ(year.winterOnLastSunday, 0);
}

}  // namespace
}  // namespace popr
