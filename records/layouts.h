// The three record layouts that the downstream system reads, shared by the
// translator, which writes them, and by every reader of its files: the zone
// records of the .tmz and .tzn files and the year record of the .som file.
// Each layout is encoded and decoded as explicit little-endian bytes, side by
// side, so nothing depends on the compiler's layout of the structs below.
//
//   system name   here
//   arrpopr1      TmzZone, 20 entries of poprRec1 = TmzEntry (dat, popr)
//   arrpopr       TznZone, 10 entries of poprRec  = TznEntry (dat, popr)
//   somRec        YearRecord (year, value, dtts, keys, dttw, keyw)
//   dat, popr     day, correction
#pragma once

#include <cstddef>
#include <cstdint>

#include "calendar/dates.h"

namespace popr {

// One dated correction of a TMZ zone: from day on, the correction.
struct TmzEntry {  // poprRec1
  Date day;          // dat
  float correction;  // popr
};

// A whole value, a TZN correction or a summer year's value, is one signed
// byte: popr stops on a value outside MinWholeValue..MaxWholeValue (201).
inline constexpr int32_t MinWholeValue = -128;
inline constexpr int32_t MaxWholeValue = 127;

// One dated correction of a TZN zone.
struct TznEntry {  // poprRec
  Date day;           // dat
  int8_t correction;  // popr
};

// A zone's record; entries are counted from 1.
template <typename EntryType, int Count, size_t Bytes>
struct ZoneRecord {
  using Entry = EntryType;
  static constexpr int Entries = Count;
  static constexpr size_t Size = Bytes;
  Entry entry[Count];
  Entry& At(int k) { return entry[k - 1]; }
  const Entry& At(int k) const { return entry[k - 1]; }
};
using TmzZone = ZoneRecord<TmzEntry, 20, 160>;  // arrpopr1: 20 entries of 8 bytes
using TznZone = ZoneRecord<TznEntry, 10, 50>;   // arrpopr: 10 entries of 5 bytes, unaligned

// One year of summer time: the year's 1 January, its value, and the summer
// and winter switches with their last-Sunday flags.
struct YearRecord {                // somRec
  Date yearStart;                  // year
  int8_t value;                    // value
  DateTimeRec summerSwitch;        // dtts
  uint8_t summerOnLastSunday;      // keys: 0 or 1
  DateTimeRec winterSwitch;        // dttw
  uint8_t winterOnLastSunday;      // keyw: 0 or 1
  static constexpr size_t Size = 23;
};

void EncodeRecord(const TmzZone& record, uint8_t (&bytes)[TmzZone::Size]);
void EncodeRecord(const TznZone& record, uint8_t (&bytes)[TznZone::Size]);
void EncodeRecord(const YearRecord& record, uint8_t (&bytes)[YearRecord::Size]);

void DecodeRecord(const uint8_t (&bytes)[TmzZone::Size], TmzZone& record);
void DecodeRecord(const uint8_t (&bytes)[TznZone::Size], TznZone& record);
void DecodeRecord(const uint8_t (&bytes)[YearRecord::Size], YearRecord& record);

// The first and last records of every .som file.
YearRecord OpeningSentinel();
YearRecord ClosingSentinel();
// Whether two year records are the same bytes.
bool SameRecord(const YearRecord& a, const YearRecord& b);

// The entries of a zone record that popr wrote from its table: entry 1 and
// those after it up to the last that is not the fill of an unused entry
// (the latest date and 0, which a date line "31.12.3999" with the value 0
// gives too). Counted from 1.
int UsedEntries(const TmzZone& zone);
int UsedEntries(const TznZone& zone);

}  // namespace popr
