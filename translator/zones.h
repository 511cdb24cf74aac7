// The zone corrections compiler: the body of the zones file (everything after
// its first line) becomes one zone record per zone, written in the order of
// the zones, each with one "+" on the console.
#pragma once

#include <cstdint>

#include "fileio/reals.h"
#include "fileio/record_file.h"
#include "fileio/text_file.h"
#include "records/kinds.h"
#include "text/short_string.h"
#include "translator/observer.h"

namespace popr {

// What the zones pass reads and writes, handed in by the driver.
struct ZonesPass {
  TextRec& table;     // f: the zones file, open at its start
  // fp1 or fp: the zone record file, created and empty before CompileZones;
  // null when a reading of the table writes no records.
  FileRec* records;
  String& lineText;   // s: the first line, then each line read
  // tmz: Tmz, real corrections in 20 entries, or Tzn, integers in 10.
  RecordKind& format;
  uint32_t& line;     // line: the line counter of the limit message
  TableObserver* observer;  // told what is read and stored; null in popr
};

// Reads the first line, which names the format (ZonesFormatOf). Sets the
// format and the line counter (2).
void ReadZonesFormat(ZonesPass& pass);

// Compiles the rest of the table until its end, leaving the console line
// open (no line end).
void CompileZones(ZonesPass& pass);

// Reads the TMZ correction that starts at the table's next character, as
// the compiler reads every TMZ value, and stores it in single: the usual
// token straight to its single, any other to its extended value, which is
// then rounded to single precision. check(value, start) is told the value
// read, before it is stored, and the offset its read started from (it ended
// at the table's offset), and says whether the value may be stored: the
// compiler's check ends the run on a value beyond the single range (205), a
// reader that must not end gives false for it (single then holds nothing
// meant). Inline, since it is the compiler's own read of every value.
template <typename Check>
inline bool ReadTmzCorrection(TextRec& table, float& single, Check&& check) {
  uint64_t start = TextOffset(table);
  // Mostly the single is found from the token at once. Such a value fits a
  // single: the check, made on the single, passes as it would on the value
  // read.
  if (ReadTextSingle(table, single)) return check(single, start);
  long double value = ReadTextReal(table);
  if (!check(value, start)) return false;
  single = StoreSingle(value);
  return true;
}

}  // namespace popr
