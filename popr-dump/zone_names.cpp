#include "popr-dump/zone_names.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "fileio/errors.h"
#include "fileio/reals.h"
#include "fileio/syscalls.h"
#include "fileio/text_file.h"
#include "text/strings.h"

namespace popr::dump {

namespace {

// The zones table; a text file holds its block buffer.
TextRec table;

// The line rules of the zone compiler: lines of fewer than two characters
// once trimmed, and comments, are skipped.
bool IsSignificantZoneLine(const String& line) {
  return Trim(line).len >= 2 && !line.StartsWith(';');
}

void ReadLine(String& line) {
  ReadTextField(table, line);
  SkipTextLine(table);
}

// The value after a header or a date line, read as the compiler reads it;
// false where popr would stop.
bool ReadValue(bool tmz) {
  if (tmz) {
    long double value = ReadTextReal(table);
    if (InOutRes != 0 || !FitsSingle(value)) return false;
  } else {
    int32_t value = ReadTextInteger(table);
    if (InOutRes != 0 || value < -128 || value > 127) return false;
  }
  SkipTextLine(table);
  return InOutRes == 0;
}

// Whether the table can be opened as popr opens it, with the system's words
// when not; a FIFO or device is refused so that nothing waits for it.
bool CanRead(const char* path, std::string& why) {
  if (std::strlen(path) > String::Capacity) {
    why = "a table name has at most 255 characters";
    return false;
  }
  int fd = OsOpen(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  struct stat status;
  bool ok = false;
  if (OsFstat(fd, &status) != 0) {
    why = std::strerror(errno);
  } else if (S_ISDIR(status.st_mode)) {
    why = std::strerror(EISDIR);
  } else if (!S_ISREG(status.st_mode)) {
    why = "not a regular file";
  } else {
    ok = true;
  }
  OsClose(fd);
  return ok;
}

}  // namespace

bool ReadZoneHeaders(const char* path, std::vector<std::string>& headers, std::string& why) {
  headers.clear();
  if (!CanRead(path, why)) return false;
  InOutRes = 0;
  BindTextFile(table, String(path));
  OpenTextInput(table);
  if (InOutRes != 0) {
    why = "cannot be opened (error " + std::to_string(InOutRes) + ")";
    InOutRes = 0;
    return false;
  }
  String line;
  ReadLine(line);
  bool tmz = Trim(StUpcase(line)) == "TMZ";
  // The compiler's loop, with the compiler's flags: a zone is written when
  // the next header or the end of the table is met, and not at all when
  // popr stops on a value first.
  bool firstPass = true;
  bool zoneStarted = false;
  bool lastZoneWritten = false;
  bool stopped = false;
  std::string current;
  while (!stopped && !TextAtEnd(table)) {
    if (!firstPass || (!line.StartsWith('#') && !TextAtEnd(table))) {
      do {
        ReadLine(line);
      } while (!IsSignificantZoneLine(line) && !TextAtEnd(table));
    }
    firstPass = false;
    if (line.StartsWith('#') || TextAtEnd(table)) {
      if (zoneStarted) {
        headers.push_back(current);
        if (TextAtEnd(table)) lastZoneWritten = true;
      }
      zoneStarted = true;
      current = std::string(line.View());
    }
    stopped = !ReadValue(tmz);
  }
  if (zoneStarted && !lastZoneWritten && !stopped) headers.push_back(current);
  int16_t failure = InOutRes;
  InOutRes = 0;
  CloseTextFile(table);
  InOutRes = 0;
  // A malformed value stops popr as it stops here; a failed read is this
  // program's failure.
  if (failure != 0 && failure != error::InvalidNumber) {
    why = "cannot be read (error " + std::to_string(failure) + ")";
    return false;
  }
  return true;
}

std::string Remark(const std::string& header) {
  String text(header);
  if (text.StartsWith('#')) text = SubString(text, 2, 255);
  return std::string(Trim(text).View());
}

}  // namespace popr::dump
