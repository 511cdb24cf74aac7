// Record files: plain sequences of fixed-size records, each handed to the
// system by a write of its own, with nothing before, between or after them.
#pragma once

#include <cstdint>

#include "fileio/file_modes.h"
#include "text/short_string.h"

namespace popr {

struct FileRec {
  int Handle;
  uint16_t Mode;  // 0 until bound, then fmClosed or fmInOut
  uint16_t RecSize;
  String Name;
};

// Records the name (up to a zero byte in it); Mode becomes fmClosed.
void BindRecordFile(FileRec& f, const String& name);

// Creates the file empty, or empties an existing one, with ordinary
// permissions: 3, 4, 5 or 150 and up when it cannot be; 3 for a name that
// was cut, so nothing is created under a shortened name.
void CreateRecordFile(FileRec& f, uint16_t recSize);

// Appends the RecSize bytes of record in one write: 101 when fewer are
// written, 103 when the file is not open.
void WriteRecord(FileRec& f, const uint8_t* record);

// 103 when the file is not open.
void CloseRecordFile(FileRec& f);

}  // namespace popr
