// Opening the file that a bound name stands for, shared by text input,
// console output to a named file and record files; and the companion
// programs' opening of what they read.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include "fileio/errors.h"
#include "text/short_string.h"

namespace popr {

// Opens name for reading (SysOp::OpenInput) or creates or empties it for
// writing (SysOp::Create). Gives 0 and the handle, or the error number: 3 for
// a name that was cut on its way here, which is not the name the user gave,
// so nothing is opened or created under it.
int16_t OpenNamedFile(const String& name, SysOp op, int& handle);

// Opens name for reading as a text file: OpenNamedFile, then a directory,
// which opens for reading but is no text file, is closed again and refused
// with 5. A FIFO waits for its writer, as any reader of it does.
int16_t OpenNamedInput(const String& name, int& handle);

// A file that a companion program opens without waiting: only a regular
// file is opened, so that a FIFO without a writer or a terminal cannot hold
// the program. Either fd is open, or error is the errno of the failed open
// or fstat (EISDIR for a directory), or kind says what else the file is.
struct RegularFile {
  int fd = -1;
  off_t size = 0;  // of the open file, when it was opened
  int error = 0;
  const char* kind = nullptr;  // "a FIFO", "a character device", ...
};
RegularFile OpenRegularFile(const char* path);

// "a FIFO", "a character device", "a block device", "a socket", "a
// directory", "a regular file", or "not a regular file" for anything else.
const char* FileKindName(mode_t mode);

}  // namespace popr
