#include "fileio/text_file.h"

#include <sys/stat.h>

#include <cerrno>

#include "fileio/errors.h"
#include "fileio/named_file.h"
#include "fileio/reals.h"
#include "fileio/syscalls.h"
#include "text/numbers.h"

namespace popr {

TextRec Input;
TextRec Output;

namespace {

constexpr uint8_t CarriageReturn = 13;
constexpr uint8_t LineFeed = 10;
constexpr uint8_t EndOfFileMark = 26;

constexpr int IntegerTokenMax = 32;
constexpr int RealTokenMax = 64;

// The transfer routine of an input file: one read of up to BufSize bytes.
// A failed read leaves its number pending and counts as the physical end.
void BlockRead(TextRec& f) {
  f.BlockStart += f.BufEnd;
  f.BufPos = 0;
  f.BufEnd = 0;
  ssize_t count = OsRead(f.Handle, f.Buffer, f.BufSize);
  if (count < 0) {
    InOutRes = ErrorNumber(SysOp::Read, errno);
    return;
  }
  f.BufEnd = static_cast<uint32_t>(count);
}

// Makes the next character available, reading a block when the buffer is
// used up; false at the physical end.
bool NextAvailable(TextRec& f) {
  if (f.BufPos < f.BufEnd) return true;
  BlockRead(f);
  return f.BufPos < f.BufEnd;
}

// The tests every reading operation makes first: nothing is done while a
// number is pending, and a file not open for input gives 104.
bool ReadingAllowed(const TextRec& f) {
  if (InOutRes != 0) return false;
  if (f.Mode != fmInput) {
    InOutRes = error::NotOpenForInput;
    return false;
  }
  return true;
}

// The standard handles 0 to 2 belong to the process and stay open.
void CloseHandle(TextRec& f) {
  if (f.Handle > 2 && OsClose(f.Handle) != 0) InOutRes = ErrorNumber(SysOp::Close, errno);
}

// Separators are skipped across lines; the token then runs up to the next
// separator or end-of-file mark, the physical end, or max characters.
int ReadToken(TextRec& f, uint8_t* token, int max) {
  for (;;) {
    if (!NextAvailable(f)) return 0;
    uint8_t c = f.Buffer[f.BufPos];
    if (c == EndOfFileMark) return 0;
    if (c > ' ') break;
    ++f.BufPos;
  }
  int count = 0;
  while (count < max && NextAvailable(f)) {
    uint8_t c = f.Buffer[f.BufPos];
    if (c <= ' ') break;  // a separator or the end-of-file mark
    token[count++] = c;
    ++f.BufPos;
  }
  return count;
}

// Sets 106 for a malformed token, unless a failed read is already pending.
void Malformed() {
  if (InOutRes == 0) InOutRes = error::InvalidNumber;
}

}  // namespace

void BindTextFile(TextRec& f, const String& name, uint32_t blockSize) {
  f.Name = name;
  for (int k = 0; k < f.Name.len; ++k) {
    if (f.Name.chars[k] == 0) {
      f.Name.len = static_cast<uint8_t>(k);
      break;
    }
  }
  f.Handle = 0;
  f.Mode = fmClosed;
  if (blockSize < 1) blockSize = 1;
  if (blockSize > InputBlockSize) blockSize = InputBlockSize;
  f.BufSize = blockSize;
  f.BufPos = 0;
  f.BufEnd = 0;
  f.BlockStart = 0;
  f.InOutFunc = nullptr;
  f.FlushFunc = nullptr;
}

void OpenTextInput(TextRec& f) {
  if (f.Mode == fmInput || f.Mode == fmOutput) CloseTextFile(f);
  if (f.Mode != fmClosed) {
    InOutRes = error::FileNotAssigned;
    return;
  }
  f.Mode = fmInput;
  f.BufPos = 0;
  f.BufEnd = 0;
  f.BlockStart = 0;
  if (f.Name.Empty()) {
    f.Handle = 0;
  } else {
    int handle;
    if (int16_t failure = OpenNamedFile(f.Name, SysOp::OpenInput, handle); failure != 0) {
      InOutRes = failure;
      f.Mode = fmClosed;
      return;
    }
    // A directory opens for reading here, but is no text file.
    struct stat status;
    int16_t failure = 0;
    if (OsFstat(handle, &status) != 0) {
      failure = ErrorNumber(SysOp::OpenInput, errno);
    } else if (S_ISDIR(status.st_mode)) {
      failure = error::AccessDenied;
    }
    if (failure != 0) {
      OsClose(handle);
      InOutRes = failure;
      f.Mode = fmClosed;
      return;
    }
    f.Handle = handle;
  }
  f.InOutFunc = BlockRead;
  f.FlushFunc = nullptr;
}

void ReadTextField(TextRec& f, uint8_t* chars, uint8_t& len, int N) {
  len = 0;
  if (!ReadingAllowed(f)) return;
  int count = 0;
  while (count < N && NextAvailable(f)) {
    uint8_t c = f.Buffer[f.BufPos];
    if (c == CarriageReturn || c == EndOfFileMark) break;
    chars[count++] = c;
    ++f.BufPos;
  }
  len = static_cast<uint8_t>(count);
}

uint8_t ReadTextChar(TextRec& f) {
  if (!ReadingAllowed(f)) return EndOfFileMark;
  if (!NextAvailable(f)) return EndOfFileMark;
  return f.Buffer[f.BufPos++];
}

int32_t ReadTextInteger(TextRec& f) {
  if (!ReadingAllowed(f)) return 0;
  uint8_t token[IntegerTokenMax];
  int count = ReadToken(f, token, IntegerTokenMax);
  if (count == 0) return 0;
  int32_t value;
  if (!ParseInteger(token, static_cast<size_t>(count), value)) {
    Malformed();
    return 0;
  }
  return value;
}

long double ReadTextReal(TextRec& f) {
  if (!ReadingAllowed(f)) return 0;
  uint8_t token[RealTokenMax];
  int count = ReadToken(f, token, RealTokenMax);
  if (count == 0) return 0;
  long double value;
  if (!ParseReal(token, static_cast<size_t>(count), value)) {
    Malformed();
    return 0;
  }
  return value;
}

void SkipTextLine(TextRec& f) {
  if (!ReadingAllowed(f)) return;
  while (NextAvailable(f)) {
    uint8_t c = f.Buffer[f.BufPos];
    if (c == EndOfFileMark) break;
    ++f.BufPos;
    if (c == CarriageReturn) {
      if (NextAvailable(f) && f.Buffer[f.BufPos] == LineFeed) ++f.BufPos;
      break;
    }
  }
  if (f.FlushFunc != nullptr) f.FlushFunc(f);
}

bool TextAtEnd(TextRec& f) {
  if (!ReadingAllowed(f)) return true;
  if (!NextAvailable(f)) return true;
  return f.Buffer[f.BufPos] == EndOfFileMark;
}

void CloseTextFile(TextRec& f) {
  if (f.Mode == fmInput) {
    CloseHandle(f);
  } else if (f.Mode == fmOutput) {
    if (f.InOutFunc != nullptr) f.InOutFunc(f);
    CloseHandle(f);
  } else {
    InOutRes = error::FileNotOpen;
    return;
  }
  f.Mode = fmClosed;
}

}  // namespace popr
