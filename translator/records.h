// The three record layouts that the downstream system reads, shared by the
// compilers that fill them and the tests that pin them: the zone records of
// the .tmz and .tzn files and the year record of the .som file. Each record
// is written as explicit little-endian bytes, so nothing depends on the
// compiler's layout of the structs below.
#pragma once

#include <cstddef>
#include <cstdint>

#include "calendar/dates.h"

namespace popr {

// One dated correction of a TMZ zone: from day dat on, the correction popr.
struct poprRec1 {
  Date dat;
  float popr;
};

// One dated correction of a TZN zone.
struct poprRec {
  Date dat;
  int8_t popr;
};

// A zone's record; entries are counted from 1.
template <typename Entry, int Count>
struct ZoneRecord {
  static constexpr int Entries = Count;
  Entry entry[Count];
  Entry& At(int k) { return entry[k - 1]; }
};
using arrpopr1 = ZoneRecord<poprRec1, 20>;  // TMZ: 20 entries of 8 bytes
using arrpopr = ZoneRecord<poprRec, 10>;    // TZN: 10 entries of 5 bytes

// One year of summer time: the year's 1 January, its value, and the summer
// (dtts) and winter (dttw) switches with their last-Sunday flags.
struct somRec {
  Date year;
  int8_t value;
  DateTimeRec dtts;
  uint8_t keys;
  DateTimeRec dttw;
  uint8_t keyw;
};

inline constexpr size_t arrpopr1Size = 160;
inline constexpr size_t arrpoprSize = 50;
inline constexpr size_t somRecSize = 23;

void EncodeRecord(const arrpopr1& record, uint8_t (&bytes)[arrpopr1Size]);
void EncodeRecord(const arrpopr& record, uint8_t (&bytes)[arrpoprSize]);
void EncodeRecord(const somRec& record, uint8_t (&bytes)[somRecSize]);

// The first and last records of every .som file.
somRec OpeningSentinel();
somRec ClosingSentinel();

}  // namespace popr
