// popr's own reading of one table, run in-process for a check: the driver's
// steps of the zones or summer pass, with the compilers telling an observer
// what they read. Nothing is written: the run's console goes to a sink
// (RunConsole::Discarded: no console text, no "Runtime error" message) and
// the record file is /dev/null.
#pragma once

#include <cstdint>

#include "fileio/text_file.h"
#include "text/short_string.h"
#include "translator/observer.h"

namespace popr::check {

struct TableRun {
  // 0, or the number the reading ended with: the open's (2, 3, 5...), a read
  // fault's, 106, 201, 205, or 255 after a keyboard break.
  int exitCode;
  bool opened;  // the table was opened, so a failure is one of its reading
  bool tmz;     // zones: the format the first line named
};

// The table being read, for its offsets (TextOffset); after the run it is
// where the reading stopped.
const TextRec& TableBeingRead();

TableRun ReadTable(const String& name, bool summer, TableObserver& observer);

}  // namespace popr::check
