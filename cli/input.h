// What the companion programs read, read whole through the system-call
// table: a program reads each file once, then works on its bytes.
#pragma once

#include <string>
#include <vector>

namespace popr::cli {

// Reads the open file fd to its end into bytes; 0, or the errno of the read
// that failed (bytes then holds what came before it).
int ReadAll(int fd, std::string& bytes);

// Reads the regular file at path whole, with fileio's OpenRegularFile:
// nothing but a regular file is opened, so nothing waits.
struct FileRead {
  int error = 0;               // the errno of the open, fstat or read that failed
  const char* kind = nullptr;  // or what the file is when it is no regular file
  bool opened = false;         // the file was opened: the error is a read's
  bool Ok() const { return error == 0 && kind == nullptr; }
  // Why it failed: the system's words, or "a FIFO, not a regular file".
  std::string Why() const;
};
FileRead ReadRegularFile(const char* path, std::string& bytes);

// The names of the entries of the directory at path, "." and ".." left out,
// sorted; 0, or the errno of the open or read that failed.
int ListDirectory(const char* path, std::vector<std::string>& names);

}  // namespace popr::cli
