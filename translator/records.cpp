/*
 * Turns the zone and year records into the fixed byte arrays that go to the record files, and
 * builds the two sentinel years. The EncodeRecord overloads place each field at a computed offset
 * through two little-endian helpers, so padding and the machine's byte order have no effect.
 */
#include "translator/records.h"

#include <bit>

namespace popr {

namespace {

void EncodeFixed32(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value);
  out[1] = static_cast<uint8_t>(value >> 8);
  out[2] = static_cast<uint8_t>(value >> 16);
  out[3] = static_cast<uint8_t>(value >> 24);
}

// The cast to unsigned keeps the two's complement bits: -1 becomes FF FF FF FF.
void EncodeSigned32(uint8_t* out, int32_t value) { EncodeFixed32(out, static_cast<uint32_t>(value)); }

}  // namespace

void EncodeRecord(const arrpopr1& record, uint8_t (&bytes)[arrpopr1Size]) {
  for (int k = 0; k < arrpopr1::Entries; ++k) {
    EncodeSigned32(bytes + 8 * k, record.entry[k].dat);
    EncodeFixed32(bytes + 8 * k + 4, std::bit_cast<uint32_t>(record.entry[k].popr));
  }
}

void EncodeRecord(const arrpopr& record, uint8_t (&bytes)[arrpoprSize]) {
  for (int k = 0; k < arrpopr::Entries; ++k) {
    EncodeSigned32(bytes + 5 * k, record.entry[k].dat);
    bytes[5 * k + 4] = static_cast<uint8_t>(record.entry[k].popr);
  }
}

// The fields lie end to end, 4 + 1 + 8 + 1 + 8 + 1 = 23 bytes, so the one-byte value pushes the
// summer date to the unaligned offset 5.
void EncodeRecord(const somRec& record, uint8_t (&bytes)[somRecSize]) {
  EncodeSigned32(bytes + 0, record.year);
  bytes[4] = static_cast<uint8_t>(record.value);
  EncodeSigned32(bytes + 5, record.dtts.D);
  EncodeSigned32(bytes + 9, record.dtts.T);
  bytes[13] = record.keys;
  EncodeSigned32(bytes + 14, record.dttw.D);
  EncodeSigned32(bytes + 18, record.dttw.T);
  bytes[22] = record.keyw;
}

somRec OpeningSentinel() {
  return somRec{MinDate, 0, {MinDate, 0}, 0, {MinDate, 0}, 0};
}

somRec ClosingSentinel() {
  return somRec{MaxDate, 0, {MaxDate, MaxTime}, 0, {MaxDate, MaxTime}, 0};
}

}  // namespace popr
