/*
 * Turns the errno of a failed system call into the number that the run reports, and that number
 * into words. The result depends on the operation as well as on errno: EIO gives 160 for a write,
 * 161 for a read and 162 for a query. ErrorNumber settles one case by looking at the file system,
 * a missing file against a missing directory, and leaves the others to the table.
 */
#include "fileio/errors.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "fileio/syscalls.h"

namespace popr {

// ErrorNumber only returns its result and does not store it here; that is left to the caller, as
// the console output does.
int16_t InOutRes = 0;

namespace {

// When anyOp is set, op is not compared and the row holds for every operation.
struct ErrorRow {
  bool anyOp;
  SysOp op;
  int err;
  int16_t number;
};

constexpr ErrorRow Only(SysOp op, int err, int16_t number) { return {false, op, err, number}; }
// The operation given here is only a filler, since anyOp keeps it from being looked at.
constexpr ErrorRow Every(int err, int16_t number) { return {true, SysOp::OpenInput, err, number}; }

// First matching row wins; anything unlisted is a general failure, 162.
constexpr ErrorRow errorTable[] = {
    Only(SysOp::OpenInput, ENOENT, error::FileNotFound),  // 3 when the directory part is missing
    Only(SysOp::OpenInput, ENOTDIR, error::PathNotFound),
    Only(SysOp::OpenInput, ENAMETOOLONG, error::PathNotFound),
    Only(SysOp::OpenInput, ELOOP, error::PathNotFound),
    Only(SysOp::OpenInput, EMFILE, error::TooManyOpenFiles),
    Only(SysOp::OpenInput, ENFILE, error::TooManyOpenFiles),
    Only(SysOp::OpenInput, EACCES, error::AccessDenied),
    Only(SysOp::OpenInput, EPERM, error::AccessDenied),
    Only(SysOp::OpenInput, ETXTBSY, error::AccessDenied),
    Only(SysOp::OpenInput, EISDIR, error::AccessDenied),
    Only(SysOp::Create, ENOENT, error::PathNotFound),
    Only(SysOp::Create, ENOTDIR, error::PathNotFound),
    Only(SysOp::Create, ENAMETOOLONG, error::PathNotFound),
    Only(SysOp::Create, ELOOP, error::PathNotFound),
    Only(SysOp::Create, EMFILE, error::TooManyOpenFiles),
    Only(SysOp::Create, ENFILE, error::TooManyOpenFiles),
    Only(SysOp::Create, EISDIR, error::AccessDenied),
    Only(SysOp::Create, EACCES, error::AccessDenied),
    Only(SysOp::Create, EPERM, error::AccessDenied),
    Only(SysOp::Create, ETXTBSY, error::AccessDenied),
    Only(SysOp::Create, EROFS, error::DiskWriteProtected),  // write-protected
    Only(SysOp::Write, ENOSPC, error::DiskWriteError),  // disk full
    Only(SysOp::Write, EDQUOT, error::DiskWriteError),
    Only(SysOp::Write, EFBIG, error::DiskWriteError),
    Only(SysOp::Write, EPIPE, error::DiskWriteError),  // SIGPIPE is ignored during a run
    Only(SysOp::Write, EIO, error::WriteFault),  // write fault
    Only(SysOp::Read, EIO, error::ReadFault),   // read fault
    Every(ENXIO, error::DriveNotReady),             // drive not ready
    Every(ENODEV, error::DriveNotReady),
};

// Whether the directory part of path (everything before its last "/")
// exists; a name without one lies in the current directory, which does.
bool DirectoryPartExists(const char* path) {
  // For "a/b/c.txt" the part checked is "a/b".
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return true;
  // For "/c.txt" the length would be 0, and the stat of an empty path would fail although the root
  // exists.
  if (slash == path) return true;  // the root
  char directory[PATH_MAX];
  size_t length = static_cast<size_t>(slash - path);
  // Leaves room for the terminator; a longer directory part counts as missing and so leads to 3.
  if (length >= sizeof directory) return false;
  std::memcpy(directory, path, length);
  directory[length] = '\0';
  struct stat status;
  // Something that exists but is not a directory counts as missing too. This call may change
  // errno, which does no harm because ErrorNumber received its err by value.
  return OsStat(directory, &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

int16_t ErrorNumber(SysOp op, int err, const char* path) {
  // Must come before the table, whose row for this pair gives 2. Without a path the directory
  // cannot be checked, and the result stays 2.
  if (op == SysOp::OpenInput && err == ENOENT && path != nullptr && !DirectoryPartExists(path)) {
    return error::PathNotFound;
  }
  for (const ErrorRow& row : errorTable) {
    // Close and Query have no rows of their own, so for them only ENXIO and ENODEV match and the
    // rest becomes 162.
    if ((row.anyOp || row.op == op) && row.err == err) return row.number;
  }
  return error::GeneralFailure;
}

// The texts are string literals, so the caller may keep the pointer and must not free it.
const char* ErrorText(int16_t number) {
  switch (number) {
    case error::FileNotFound: return "no such file";
    case error::PathNotFound: return "no such directory, or a name too long";
    case error::TooManyOpenFiles: return "too many open files";
    case error::AccessDenied: return "access denied";
    // Also the text for a closed pipe, an exceeded quota or a file grown too large, since the
    // table gives all of them 101.
    case error::DiskWriteError: return "disk full";
    case error::DiskWriteProtected: return "write-protected";
    case error::DriveNotReady: return "device not ready";
    case error::WriteFault: return "write fault";
    case error::ReadFault: return "read fault";
    case error::InvalidNumber: return "a malformed number";
    case error::RangeCheck: return "a value out of range";
    case error::FloatOverflow: return "a real too large for single precision";
    // Besides unknown numbers this takes 102 to 105, 162 and 255, which have no text of their own.
    default: return "operating-system failure";
  }
}

}  // namespace popr
