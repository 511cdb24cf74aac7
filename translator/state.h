// The translator's state: global for the whole run, zero at its start. The
// driver's files and counters, the zone compiler's record buffers and the
// summer compiler's record and fields.
#pragma once

#include <cstdint>

#include "fileio/record_file.h"
#include "fileio/text_file.h"
#include "text/short_string.h"
#include "translator/records.h"

namespace popr {

struct DriverState {
  String s;  // the line last read from either input file
  TextRec f;   // the zones file
  TextRec f1;  // the summer file
  FileRec fp1;  // .tmz output
  FileRec fp;   // .tzn output
  FileRec fs;   // .som output
  bool tmz;
  uint8_t MaxChanges;  // entries in one zone record: 20 for TMZ, 10 for TZN
  // Line counter of the zones file, for the limit message. Wider than the
  // 16 bits of old so that a long file does not report a wrapped number.
  uint32_t line;
  bool issommer;
};

struct ZoneState {
  arrpopr1 arp1;  // the TMZ zone being filled
  arrpopr arp;    // the TZN zone being filled
  uint16_t i;     // entry being filled, 1 to MaxChanges
  uint16_t j;
  uint16_t nn;  // zone starts so far; only whether it is 0 matters
  bool ee;      // the last zone was written at the end of the file
};

struct SummerState {
  somRec sr;
  ShortString<10> dtstr;
  uint8_t prob;
  ShortString<5> tmstr;
  String lastsun;
};

extern DriverState driver;
extern ZoneState zone;
extern SummerState summer;

void ResetState();

}  // namespace popr
