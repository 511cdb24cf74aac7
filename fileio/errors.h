// The error numbers that failed operating-system calls leave in InOutRes,
// mapped from errno in one table.
#pragma once

#include <cstdint>

namespace popr {

enum class SysOp {
  OpenInput,  // open of an existing file for reading
  Create,     // create or truncate of a record file
  Read,
  Write,
  Close,
  Query,  // what a handle refers to (device or file)
};

// The number for errno err after a failed op. For OpenInput, path tells a
// missing file (2) from a missing directory (3).
int16_t ErrorNumber(SysOp op, int err, const char* path = nullptr);

}  // namespace popr
