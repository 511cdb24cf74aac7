// A reading of a table as popr reads it, for the companion programs: the
// table's bytes, read once by the program, go through popr's own zones or
// summer pass with an observer attached. The console is discarded and no
// record file is written, so the reading makes no system call.
#pragma once

#include <cstdint>
#include <string_view>

#include "records/kinds.h"
#include "translator/observer.h"

namespace popr {

enum class TableKind : uint8_t { Zones, Summer };

struct TableReading {
  // 0, or the number popr stops with on a value: 106, 201 or 205; 255 after
  // a keyboard break.
  int exitCode = 0;
  RecordKind format = RecordKind::Tzn;  // of a zones table: the format its first line names
  // Where the reading stopped: the end of the table, its end-of-file mark, or
  // the end of the value popr stopped on.
  uint64_t stop = 0;
};

TableReading ReadTable(std::string_view bytes, TableKind kind, TableObserver* observer);

}  // namespace popr
