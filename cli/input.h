// What the companion programs read, read whole through the system-call
// table: a program reads each file once, then works on its bytes.
#pragma once

#include <string>

namespace popr::cli {

// Reads the open file fd to its end into bytes; 0, or the errno of the read
// that failed (bytes then holds what came before it).
int ReadAll(int fd, std::string& bytes);

// Reads the regular file at path whole (fileio's OpenRegularFile: nothing
// else is opened, so nothing waits). 0, or the errno of the open, fstat or
// read that failed, with why in the system's words or, for a file that is
// not a regular one, what it is ("a FIFO", ...).
int ReadRegularFile(const char* path, std::string& bytes, std::string& why);

}  // namespace popr::cli
