#include "fileio/named_file.h"

#include <fcntl.h>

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

}  // namespace popr
