#include "fileio/errors.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "fileio/syscalls.h"

namespace popr {

namespace {

struct ErrorRow {
  bool anyOp;
  SysOp op;
  int err;
  int16_t number;
};

constexpr ErrorRow Only(SysOp op, int err, int16_t number) { return {false, op, err, number}; }
constexpr ErrorRow Every(int err, int16_t number) { return {true, SysOp::OpenInput, err, number}; }

// First matching row wins; anything unlisted is a general failure, 162.
constexpr ErrorRow errorTable[] = {
    Only(SysOp::OpenInput, ENOENT, 2),  // 3 when the directory part is missing
    Only(SysOp::OpenInput, ENOTDIR, 3),
    Only(SysOp::OpenInput, ENAMETOOLONG, 3),
    Only(SysOp::OpenInput, ELOOP, 3),
    Only(SysOp::OpenInput, EMFILE, 4),
    Only(SysOp::OpenInput, ENFILE, 4),
    Only(SysOp::OpenInput, EACCES, 5),
    Only(SysOp::OpenInput, EPERM, 5),
    Only(SysOp::OpenInput, ETXTBSY, 5),
    Only(SysOp::OpenInput, EISDIR, 5),
    Only(SysOp::Create, ENOENT, 3),
    Only(SysOp::Create, ENOTDIR, 3),
    Only(SysOp::Create, ENAMETOOLONG, 3),
    Only(SysOp::Create, ELOOP, 3),
    Only(SysOp::Create, EMFILE, 4),
    Only(SysOp::Create, ENFILE, 4),
    Only(SysOp::Create, EISDIR, 5),
    Only(SysOp::Create, EACCES, 5),
    Only(SysOp::Create, EPERM, 5),
    Only(SysOp::Create, ETXTBSY, 5),
    Only(SysOp::Create, EROFS, 150),  // write-protected
    Only(SysOp::Write, ENOSPC, 101),  // disk full
    Only(SysOp::Write, EDQUOT, 101),
    Only(SysOp::Write, EFBIG, 101),
    Only(SysOp::Write, EPIPE, 101),  // SIGPIPE is ignored during a run
    Only(SysOp::Write, EIO, 160),  // write fault
    Only(SysOp::Read, EIO, 161),   // read fault
    Every(ENXIO, 152),             // drive not ready
    Every(ENODEV, 152),
};

constexpr int16_t GeneralFailure = 162;

// Whether the directory part of path (everything before its last "/")
// exists; a name without one lies in the current directory, which does.
bool DirectoryPartExists(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return true;
  if (slash == path) return true;  // the root
  char directory[PATH_MAX];
  size_t length = static_cast<size_t>(slash - path);
  if (length >= sizeof directory) return false;
  std::memcpy(directory, path, length);
  directory[length] = '\0';
  struct stat status;
  return OsStat(directory, &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

int16_t ErrorNumber(SysOp op, int err, const char* path) {
  if (op == SysOp::OpenInput && err == ENOENT && path != nullptr && !DirectoryPartExists(path)) {
    return 3;
  }
  for (const ErrorRow& row : errorTable) {
    if ((row.anyOp || row.op == op) && row.err == err) return row.number;
  }
  return GeneralFailure;
}

}  // namespace popr
