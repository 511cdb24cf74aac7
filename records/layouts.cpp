/*
 * Turns zone and year records into fixed byte arrays and back, field by field, through the 32-bit
 * helpers at the top. Each EncodeRecord is paired with a DecodeRecord that uses the same offsets,
 * so a change to one needs the same change in the other, or files already written are misread.
 * SameRecord compares by encoding, and UsedEntries looks in a zone for the last entry that is not
 * fill.
 */
#include "records/layouts.h"

#include <bit>
#include <cstring>

namespace popr {

namespace {

void EncodeFixed32(uint8_t* out, uint32_t value) {
  // Low byte first: on a processor that stores them so, the four bytes go
  // out in one store.
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &value, sizeof value);
  } else {
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
    out[2] = static_cast<uint8_t>(value >> 16);
    out[3] = static_cast<uint8_t>(value >> 24);
  }
}

uint32_t DecodeFixed32(const uint8_t* in) {
  // Each byte is widened before its shift: a bare uint8_t would become a signed int, and 0x80 or
  // more would reach its sign bit at shift 24. DA 63 DB FF gives 0xFFDB63DA, which DecodeSigned32
  // returns as -2399270.
  return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
         static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24;
}

void EncodeSigned32(uint8_t* out, int32_t value) { EncodeFixed32(out, static_cast<uint32_t>(value)); }
int32_t DecodeSigned32(const uint8_t* in) { return static_cast<int32_t>(DecodeFixed32(in)); }

}  // namespace

void EncodeRecord(const TmzZone& record, uint8_t (&bytes)[TmzZone::Size]) {
  for (int k = 0; k < TmzZone::Entries; ++k) {
    EncodeSigned32(bytes + 8 * k, record.entry[k].day);
    EncodeFixed32(bytes + 8 * k + 4, std::bit_cast<uint32_t>(record.entry[k].correction));
  }
}

void DecodeRecord(const uint8_t (&bytes)[TmzZone::Size], TmzZone& record) {
  for (int k = 0; k < TmzZone::Entries; ++k) {
    record.entry[k].day = DecodeSigned32(bytes + 8 * k);
    record.entry[k].correction = std::bit_cast<float>(DecodeFixed32(bytes + 8 * k + 4));
  }
}

void EncodeRecord(const TznZone& record, uint8_t (&bytes)[TznZone::Size]) {
  for (int k = 0; k < TznZone::Entries; ++k) {
    // A day can start at an odd offset, such as 5 for k = 1, so it must go out through the
    // byte-wise helper and not through an int32_t pointer.
    EncodeSigned32(bytes + 5 * k, record.entry[k].day);
    bytes[5 * k + 4] = static_cast<uint8_t>(record.entry[k].correction);
  }
}

void DecodeRecord(const uint8_t (&bytes)[TznZone::Size], TznZone& record) {
  for (int k = 0; k < TznZone::Entries; ++k) {
    record.entry[k].day = DecodeSigned32(bytes + 5 * k);
    record.entry[k].correction = static_cast<int8_t>(bytes[5 * k + 4]);
  }
}

// The fields are packed without gaps, 4 + 1 + 4 + 4 + 1 + 4 + 4 + 1 = 23 bytes.
void EncodeRecord(const YearRecord& record, uint8_t (&bytes)[YearRecord::Size]) {
  EncodeSigned32(bytes + 0, record.yearStart);
  bytes[4] = static_cast<uint8_t>(record.value);
  EncodeSigned32(bytes + 5, record.summerSwitch.D);
  EncodeSigned32(bytes + 9, record.summerSwitch.T);
  bytes[13] = record.summerOnLastSunday;
  EncodeSigned32(bytes + 14, record.winterSwitch.D);
  EncodeSigned32(bytes + 18, record.winterSwitch.T);
  bytes[22] = record.winterOnLastSunday;
}

void DecodeRecord(const uint8_t (&bytes)[YearRecord::Size], YearRecord& record) {
  record.yearStart = DecodeSigned32(bytes + 0);
  record.value = static_cast<int8_t>(bytes[4]);
  record.summerSwitch = {DecodeSigned32(bytes + 5), DecodeSigned32(bytes + 9)};
  record.summerOnLastSunday = bytes[13];
  record.winterSwitch = {DecodeSigned32(bytes + 14), DecodeSigned32(bytes + 18)};
  record.winterOnLastSunday = bytes[22];
}

YearRecord OpeningSentinel() {
  return YearRecord{MinDate, 0, {MinDate, 0}, 0, {MinDate, 0}, 0};
}

YearRecord ClosingSentinel() {
  return YearRecord{MaxDate, 0, {MaxDate, MaxTime}, 0, {MaxDate, MaxTime}, 0};
}

// Encoding first keeps the struct's padding out of the comparison; its content is unspecified and
// could make equal records differ.
bool SameRecord(const YearRecord& a, const YearRecord& b) {
  uint8_t x[YearRecord::Size], y[YearRecord::Size];
  EncodeRecord(a, x);
  EncodeRecord(b, y);
  return std::memcmp(x, y, sizeof x) == 0;
}

namespace {

// An unused entry's value is 0, and for TMZ a positive zero.
bool IsFill(const TmzEntry& e) { return e.day == MaxDate && std::bit_cast<uint32_t>(e.correction) == 0; }
bool IsFill(const TznEntry& e) { return e.day == MaxDate && e.correction == 0; }

template <typename Zone>
int UsedEntriesOf(const Zone& zone) {
  int used = 1;
  // The scan goes on past a fill entry because a used one may follow: with 1 and 10 used and 2 to
  // 9 fill, the result is 10. Entry 1 is not tested, so a zone of nothing but fill gives 1.
  for (int k = 2; k <= Zone::Entries; ++k) {
    if (!IsFill(zone.At(k))) used = k;
  }
  return used;
}

}  // namespace

int UsedEntries(const TmzZone& zone) { return UsedEntriesOf(zone); }
int UsedEntries(const TznZone& zone) { return UsedEntriesOf(zone); }

}  // namespace popr
