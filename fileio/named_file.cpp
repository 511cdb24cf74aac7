#include "fileio/named_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "fileio/syscalls.h"

namespace popr {

int16_t OpenNamedFile(const String& name, SysOp op, int& handle) {
  handle = -1;
  if (name.cut) return error::PathNotFound;
  char path[String::Capacity + 1];
  std::memcpy(path, name.chars, name.len);
  path[name.len] = '\0';
  bool input = op == SysOp::OpenInput;
  // Mode 0666 so that the umask leaves the ordinary permissions.
  handle = input ? OsOpen(path, O_RDONLY | O_CLOEXEC, 0)
                 : OsOpen(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  return handle < 0 ? ErrorNumber(op, errno, path) : 0;
}

int16_t OpenNamedInput(const String& name, int& handle) {
  if (int16_t failure = OpenNamedFile(name, SysOp::OpenInput, handle); failure != 0) return failure;
  struct stat status;
  int16_t failure = 0;
  if (OsFstat(handle, &status) != 0) {
    failure = ErrorNumber(SysOp::OpenInput, errno);
  } else if (S_ISDIR(status.st_mode)) {
    failure = error::AccessDenied;
  }
  if (failure != 0) {
    OsClose(handle);
    handle = -1;
  }
  return failure;
}

RegularFile OpenRegularFile(const char* path) {
  RegularFile file;
  // Without blocking, so that a FIFO with no writer opens at once and is
  // then refused; O_NOCTTY, so that a terminal never becomes the program's.
  int fd = OsOpen(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
  if (fd < 0) {
    file.error = errno;
    return file;
  }
  struct stat status;
  if (OsFstat(fd, &status) != 0) {
    file.error = errno;
  } else if (S_ISDIR(status.st_mode)) {
    file.error = EISDIR;
  } else if (!S_ISREG(status.st_mode)) {
    file.kind = FileKindName(status.st_mode);
  } else {
    // O_NONBLOCK changes nothing in the reads of a regular file.
    file.fd = fd;
    file.size = status.st_size;
    return file;
  }
  OsClose(fd);
  return file;
}

const char* FileKindName(mode_t mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

}  // namespace popr
