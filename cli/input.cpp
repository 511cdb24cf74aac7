/*
 * Reads whole files, the standard input and directories into the caller's containers, which are
 * emptied first. ReadRegularFile opens the file and leaves the reading to ReadAll; failures come
 * back as errno values.
 */
#include "cli/input.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "fileio/named_file.h"
#include "fileio/syscalls.h"

namespace popr::cli {

int ReadAll(int fd, std::string& bytes) {
  bytes.clear();
  char block[65536];
  for (;;) {
    ssize_t count = OsRead(fd, block, sizeof block);
    // 0 means success to the callers, so a failure that left errno at 0 becomes EIO.
    if (count < 0) return errno != 0 ? errno : EIO;
    if (count == 0) return 0;
    bytes.append(block, static_cast<size_t>(count));
  }
}

std::string FileRead::Why() const {
  return kind != nullptr ? std::string(kind) + ", not a regular file" : std::strerror(error);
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

int ListDirectory(const char* path, std::vector<std::string>& names) {
  names.clear();
  int fd = OsOpen(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return errno;
  // Entries as getdents64 gives them: inode, offset, length, type, name.
  alignas(8) char block[16384];
  int error = 0;
  for (;;) {
    ssize_t count = OsReadDirectory(fd, block, sizeof block);
    if (count < 0) {
      error = errno != 0 ? errno : EIO;
      break;
    }
    if (count == 0) break;
    for (ssize_t at = 0; at < count;) {
      // Two 8-byte fields put the length at 16, the type at 18 and the zero-ended name at 19. The
      // length spans the whole entry, padding included, so it alone leads to the next one.
      unsigned short length;
      std::memcpy(&length, block + at + 16, sizeof length);
      std::string name(block + at + 19);
      if (name != "." && name != "..") names.push_back(name);
      at += length;
    }
  }
  OsClose(fd);
  std::sort(names.begin(), names.end());
  return error;
}

}  // namespace popr::cli
