#include "cli/input.h"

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
    if (count < 0) return errno != 0 ? errno : EIO;
    if (count == 0) return 0;
    bytes.append(block, static_cast<size_t>(count));
  }
}

int ReadRegularFile(const char* path, std::string& bytes, std::string& why) {
  bytes.clear();
  RegularFile file = OpenRegularFile(path);
  if (file.fd < 0) {
    why = file.kind != nullptr ? file.kind : std::strerror(file.error);
    return file.kind != nullptr ? EINVAL : file.error;
  }
  int error = ReadAll(file.fd, bytes);
  OsClose(file.fd);
  if (error != 0) why = std::strerror(error);
  return error;
}

}  // namespace popr::cli
