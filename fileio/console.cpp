#include "fileio/console.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "fileio/errors.h"
#include "fileio/named_file.h"
#include "fileio/syscalls.h"

namespace popr {

namespace {

// Hands the waiting characters to the system in one write call; a failed
// call sets InOutRes. Gives whether fewer were taken than given. The
// characters stay waiting until the call has returned: when a keyboard
// break interrupted it, nothing was taken, and the end path writes them out.
bool WriteWaiting(TextRec& f) {
  uint32_t count = f.BufPos;
  if (count == 0) return false;
  ssize_t written = OsWriteKept(f.Handle, f.Buffer, count);
  if (written < 0 && errno == EINTR) {
    ActOnBreak();
    return false;
  }
  f.BufPos = 0;
  if (written < 0) InOutRes = ErrorNumber(SysOp::Write, errno);
  ActOnBreak();
  return written >= 0 && static_cast<size_t>(written) < count;
}

// A character device takes what it takes: a short count is not a failure.
void DeviceWrite(TextRec& f) { WriteWaiting(f); }

// A file that takes fewer characters than it was given is full.
void FileWrite(TextRec& f) {
  if (WriteWaiting(f)) InOutRes = error::DiskWriteError;
}

// Whether an item may be put: nothing goes out while a number is pending.
bool MayPut(const TextRec& f) {
  if (InOutRes != 0) return false;
  if (f.Mode != fmOutput) {
    InOutRes = error::NotOpenForOutput;
    return false;
  }
  return true;
}

// Copies into Buffer, running InOutFunc each time it fills. After a failed
// transfer the rest of the text is dropped with the waiting characters.
void Put(TextRec& f, const uint8_t* text, size_t count) {
  while (count > 0) {
    size_t room = f.BufSize - f.BufPos;
    size_t taken = count < room ? count : room;
    std::memcpy(f.Buffer + f.BufPos, text, taken);
    f.BufPos += static_cast<uint32_t>(taken);
    text += taken;
    count -= taken;
    if (f.BufPos >= f.BufSize) {
      f.InOutFunc(f);
      if (InOutRes != 0) return;
    }
  }
}

void PutBlanks(TextRec& f, int count) {
  static constexpr uint8_t blanks[32] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                         ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                         ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  while (count > 0 && InOutRes == 0) {
    int part = count < 32 ? count : 32;
    Put(f, blanks, static_cast<size_t>(part));
    count -= part;
  }
}

// An item right-aligned in a field of width characters.
void PutItem(TextRec& f, const uint8_t* text, size_t count, int16_t width) {
  if (!MayPut(f)) return;
  if (width > 0 && static_cast<size_t>(width) > count) {
    PutBlanks(f, width - static_cast<int>(count));
    if (InOutRes != 0) return;
  }
  Put(f, text, count);
}

}  // namespace

void OpenTextOutput(TextRec& f) {
  if (f.Mode == fmInput || f.Mode == fmOutput) {
    CloseTextFile(f);
  } else if (f.Mode != fmClosed) {
    InOutRes = error::FileNotAssigned;
    return;
  }
  f.Mode = fmOutput;
  f.BufPos = 0;
  f.BufEnd = 0;
  f.InOutFunc = nullptr;
  f.FlushFunc = nullptr;
  if (f.Name.Empty()) {
    f.Handle = 1;
  } else if (int16_t failure = OpenNamedFile(f.Name, SysOp::Create, f.Handle); failure != 0) {
    InOutRes = failure;
    f.Mode = fmClosed;
    return;
  }
  struct stat status;
  if (OsFstat(f.Handle, &status) != 0) {
    InOutRes = ErrorNumber(SysOp::Query, errno);
    if (f.Handle > 2) OsClose(f.Handle);
    f.Mode = fmClosed;
    return;
  }
  if (S_ISCHR(status.st_mode)) {
    f.InOutFunc = DeviceWrite;
    f.FlushFunc = DeviceWrite;
  } else {
    f.InOutFunc = FileWrite;
  }
}

void OpenTextSink(TextRec& f) {
  if (f.Mode == fmInput || f.Mode == fmOutput) CloseTextFile(f);
  f.Mode = fmOutput;
  f.Handle = -1;
  f.BufPos = 0;
  f.BufEnd = 0;
  f.InOutFunc = [](TextRec& sink) { sink.BufPos = 0; };
  f.FlushFunc = nullptr;
}

void WriteTextString(TextRec& f, const String& s, int16_t width) {
  PutItem(f, s.chars, s.len, width);
}

void WriteTextString(TextRec& f, const char* s, int16_t width) {
  size_t count = std::strlen(s);
  if (count > static_cast<size_t>(String::Capacity)) count = String::Capacity;
  PutItem(f, reinterpret_cast<const uint8_t*>(s), count, width);
}

void WriteTextChar(TextRec& f, uint8_t c, int16_t width) { PutItem(f, &c, 1, width); }

void WriteTextInteger(TextRec& f, int32_t value, int16_t width) {
  uint8_t text[IntegerTextMax];
  PutItem(f, text, IntegerText(value, text), width);
}

void WriteTextChars(TextRec& f, const uint8_t* text, size_t count) { PutItem(f, text, count, 0); }

size_t IntegerText(int32_t value, uint8_t (&out)[IntegerTextMax]) {
  uint8_t text[IntegerTextMax];
  size_t start = sizeof text;
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    // A tenth by a product, exact for every 32-bit number: the compiler
    // divides for the digits of the long line numbers of a large table,
    // which it takes for rare, and each digit waits for the one before.
    auto tenth = static_cast<uint32_t>((uint64_t{magnitude} * 0xCCCCCCCDu) >> 35);
    text[--start] = static_cast<uint8_t>('0' + (magnitude - tenth * 10));
    magnitude = tenth;
  } while (magnitude != 0);
  if (value < 0) text[--start] = '-';
  size_t count = sizeof text - start;
  std::memcpy(out, text + start, count);
  return count;
}

void EndTextLine(TextRec& f) {
  if (!MayPut(f)) return;
  static constexpr uint8_t lineEnd[2] = {13, 10};
  Put(f, lineEnd, 2);
  if (f.FlushFunc != nullptr) f.FlushFunc(f);
}

void EndTextWrite(TextRec& f) {
  if (f.FlushFunc != nullptr && InOutRes == 0) f.FlushFunc(f);
}

}  // namespace popr
