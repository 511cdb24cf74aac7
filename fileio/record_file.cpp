#include "fileio/record_file.h"

#include <cerrno>
#include <cstring>

#include "fileio/errors.h"
#include "fileio/named_file.h"
#include "fileio/syscalls.h"

namespace popr {

void BindRecordFile(FileRec& f, const String& name) {
  String kept = name;  // name may be f.Name itself
  f = FileRec{};
  f.Name = kept;
  // The name ends at a zero byte in it, as a system path would.
  const void* zero = std::memchr(kept.chars, 0, kept.len);
  if (zero != nullptr) {
    f.Name.len = static_cast<uint8_t>(static_cast<const uint8_t*>(zero) - kept.chars);
  }
  f.Mode = fmClosed;
}

void CreateRecordFile(FileRec& f, uint16_t recSize) {
  if (f.Mode == fmInOut) {
    CloseRecordFile(f);
  } else if (f.Mode != fmClosed) {
    InOutRes = error::FileNotAssigned;
    return;
  }
  if (f.Name.Empty()) {
    f.Handle = 1;
  } else if (int16_t failure = OpenNamedFile(f.Name, SysOp::Create, f.Handle); failure != 0) {
    InOutRes = failure;
    return;
  }
  f.Mode = fmInOut;
  f.RecSize = recSize;
}

void WriteRecord(FileRec& f, const uint8_t* record) {
  if (f.Mode != fmInOut) {
    InOutRes = error::FileNotOpen;
    return;
  }
  ssize_t written = OsWrite(f.Handle, record, f.RecSize);
  if (written < 0) {
    InOutRes = ErrorNumber(SysOp::Write, errno);
  } else if (written < f.RecSize) {
    InOutRes = error::DiskWriteError;
  }
}

void CloseRecordFile(FileRec& f) {
  if (f.Mode != fmInOut) {
    InOutRes = error::FileNotOpen;
    return;
  }
  // Handles 0 to 2 are the standard ones and stay open.
  if (f.Handle > 2 && OsClose(f.Handle) != 0) InOutRes = ErrorNumber(SysOp::Close, errno);
  f.Mode = fmClosed;
}

}  // namespace popr
