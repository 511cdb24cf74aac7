#include "cli/input.h"

#include <cerrno>

#include "fileio/named_file.h"
#include "fileio/syscalls.h"

namespace popr::cli {

int ReadAll(int fd, std::string& bytes) {
  bytes.clear();
  char block[65536];
  for (;;) {
    ssize_t count = OsRead(fd, block, sizeof block);
    if (count < 0) return errno != 0 ? errno : EIO;
    if (count == 0) return 0;
    bytes.append(block, static_cast<size_t>(count));
  }
}

FileRead ReadRegularFile(const char* path, std::string& bytes) {
  bytes.clear();
  RegularFile file = OpenRegularFile(path);
  if (file.fd < 0) return FileRead{file.error, file.kind, false};
  int error = ReadAll(file.fd, bytes);
  // All of it is read, or the read failed: a failed close changes neither.
  OsClose(file.fd);
  return FileRead{error, nullptr, true};
}

}  // namespace popr::cli
