// The run's error numbers: the pending input/output number that every file
// operation leaves, the numbers the system defines, and the one table that
// maps a failed operating-system call's errno to its number.
#pragma once

#include <cstdint>

namespace popr {

// The pending input/output error number, 0 when none, shared by all files.
extern int16_t InOutRes;

namespace error {

// The numbers a run can end with. The exit code is the number itself.
enum : int16_t {
  FileNotFound = 2,
  PathNotFound = 3,
  TooManyOpenFiles = 4,
  AccessDenied = 5,
  DiskWriteError = 101,    // a write completed short: the disk is full
  FileNotAssigned = 102,   // opening or creating a file never bound to a name
  FileNotOpen = 103,       // writing to or closing a record file not open
  NotOpenForInput = 104,
  NotOpenForOutput = 105,
  InvalidNumber = 106,     // a malformed number token
  DiskWriteProtected = 150,
  DriveNotReady = 152,
  WriteFault = 160,
  ReadFault = 161,
  GeneralFailure = 162,    // every device failure not listed
  RangeCheck = 201,        // an 8-bit value or a record index out of its range
  FloatOverflow = 205,     // a real too large for single precision
  KeyboardBreak = 255,     // the exit code after Ctrl-C; no message
};

}  // namespace error

enum class SysOp {
  OpenInput,  // open of an existing file for reading
  Create,     // create or truncate of a record file
  Read,
  Write,
  Close,
  Query,  // what a handle refers to (device or file)
};

// What a number means, for a companion's message ("access denied", "read
// fault", "a malformed number"); "operating-system failure" for every other.
const char* ErrorText(int16_t number);

// The number for errno err after a failed op. For OpenInput, path tells a
// missing file (2) from a missing directory (3).
int16_t ErrorNumber(SysOp op, int err, const char* path = nullptr);

}  // namespace popr
