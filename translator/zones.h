// The zone corrections compiler: the body of the zones file (everything after
// its first line) becomes one zone record per zone, written in the order of
// the zones, each with one "+" on the console.
#pragma once

#include <cstdint>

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

// Reads the first line, which names the format: TMZ when it says so in any
// letter case, with blanks around allowed, else TZN. Sets the format and the
// line counter (2).
void ReadZonesFormat(ZonesPass& pass);

// Compiles the rest of the table until its end, leaving the console line
// open (no line end).
void CompileZones(ZonesPass& pass);

}  // namespace popr
