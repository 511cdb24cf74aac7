/*
 * Builds whole-file writes, folder walks and link handling out of single system calls. Again
 * repeats an interrupted call, and a failure's errno is taken before a clean-up call can change
 * it. WriteNew makes a file's contents durable, and ReplaceWhole adds the rename and folder sync
 * that put them under the final name. The other functions that make, rename or remove a name leave
 * the folder sync to their caller. No state is kept between calls.
 */
#include "popr-update/disk.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/input.h"
#include "fileio/syscalls.h"

namespace popr::update {

namespace {

// Makes call again while a signal interrupts it (a break included: the
// program acts on it between its steps).
template <typename Call>
auto Again(Call call) {
  for (;;) {
    auto result = call();
    // Only -1 with EINTR repeats; a short write or another error goes back to the caller with
    // errno untouched.
    if (result == -1 && errno == EINTR) continue;
    return result;
  }
}

void Check(int result, const std::string& path) {
  if (result != 0) throw FileFailure(path, errno);
}

// Opens path, failing with its name.
int Open(const std::string& path, int flags, mode_t mode = 0) {
  // O_CLOEXEC keeps the descriptor out of programs started by exec; mode counts only when flags
  // create the file.
  int fd = Again([&] { return OsOpen(path.c_str(), flags | O_CLOEXEC, mode); });
  if (fd < 0) throw FileFailure(path, errno);
  return fd;
}

// Closes fd; a failed close of a file written is a failed write.
void Close(int fd, const std::string& path) {
  // Not repeated on EINTR: Linux has already freed the number, so a second close could hit a
  // descriptor opened since.
  if (OsClose(fd) != 0) throw FileFailure(path, errno);
}

}  // namespace

void WriteAllOf(int fd, const std::string& path, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = Again([&] { return OsWrite(fd, bytes.data(), bytes.size()); });
    if (written <= 0) {
      // A write of 0 sets no errno, so EIO stands in for it, and throwing keeps the loop from
      // spinning.
      int err = written < 0 ? errno : EIO;
      OsClose(fd);
      throw FileFailure(path, err);
    }
    // After a short write only the rest is offered again: 4 of 10 bytes written leaves 6.
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

Failure FileFailure(const std::string& path, int err) { return Failure(path + ": " + std::strerror(err)); }

// "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives ".", so the result can always be opened
// as a folder name.
std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<struct stat> Look(const std::string& path) {
  struct stat status;
  if (Again([&] { return OsLstat(path.c_str(), &status); }) == 0) return status;
  // Only ENOENT counts as absence; ENOTDIR or EACCES throws.
  if (errno == ENOENT) return std::nullopt;
  throw FileFailure(path, errno);
}

std::optional<struct stat> LookThrough(const std::string& path) {
  struct stat status;
  if (Again([&] { return OsStat(path.c_str(), &status); }) == 0) return status;
  // A link whose target is missing also ends here as nothing, whereas Look returns the link
  // itself.
  if (errno == ENOENT) return std::nullopt;
  throw FileFailure(path, errno);
}

std::string LinkTarget(const std::string& path) {
  char target[4096];
  ssize_t length = Again([&] { return OsReadlink(path.c_str(), target, sizeof target); });
  if (length < 0) throw FileFailure(path, errno);
  // readlink cuts a long target without an error, so a full buffer may be a cut one; 4095 bytes is
  // the longest accepted.
  if (static_cast<size_t>(length) == sizeof target) throw FileFailure(path, ENAMETOOLONG);
  return std::string(target, static_cast<size_t>(length));
}

std::string ReadBytes(const std::string& path) {
  std::string bytes;
  cli::FileRead read;
  do {
    read = cli::ReadRegularFile(path.c_str(), bytes);
  } while (read.error == EINTR);
  if (read.kind != nullptr) throw Failure(path + ": " + read.kind + ", not a regular file");
  if (read.error != 0) throw FileFailure(path, read.error);
  return bytes;
}

std::vector<std::string> List(const std::string& path) {
  std::vector<std::string> names;
  int err = 0;
  do {
    err = cli::ListDirectory(path.c_str(), names);
  } while (err == EINTR);
  if (err != 0) throw FileFailure(path, err);
  return names;
}

void WriteNew(const std::string& path, std::string_view bytes, const Ownership& ownership) {
  // Starts as 0600 so that other users cannot open it before its owner and mode are set. A failure
  // after this point leaves the file at path.
  int fd = Open(path, O_WRONLY | O_CREAT | O_EXCL, 0600);
  WriteAllOf(fd, path, bytes);
  auto fail = [&](int err) {
    OsClose(fd);
    throw FileFailure(path, err);
  };
  if (ownership.owner || ownership.group) {
    // An id of -1 tells fchown to leave that one as it is.
    uid_t owner = ownership.owner ? *ownership.owner : static_cast<uid_t>(-1);
    gid_t group = ownership.group ? *ownership.group : static_cast<gid_t>(-1);
    if (Again([&] { return OsFchown(fd, owner, group); }) != 0) fail(errno);
  }
  // After the owner: a change of owner clears the set-id bits.
  if (Again([&] { return OsFchmod(fd, ownership.mode); }) != 0) fail(errno);
  // Comes after the owner and mode so that they are synced along with the data.
  if (Again([&] { return OsFsync(fd); }) != 0) fail(errno);
  Close(fd, path);
}

void ReplaceWhole(const std::string& path, std::string_view bytes, mode_t mode) {
  std::string beside = path + ".new";
  // A leftover from a stopped run would make WriteNew's O_EXCL fail.
  RemoveFile(beside);
  WriteNew(beside, bytes, Ownership{mode, std::nullopt, std::nullopt});
  // Both names share a folder, so the rename is atomic: a reader opens either the old file or the
  // complete new one.
  Rename(beside, path);
  SyncFolder(FolderOf(path));
}

void Sync(const std::string& path, std::optional<mode_t> mode) {
  int fd = Open(path, O_RDONLY);
  // Without a mode only the sync runs; a failed fchmod skips it, so errno belongs to the call that
  // failed.
  if ((mode && Again([&] { return OsFchmod(fd, *mode); }) != 0) || Again([&] { return OsFsync(fd); }) != 0) {
    int err = errno;
    OsClose(fd);
    throw FileFailure(path, err);
  }
  // Nothing was written through this handle: its close cannot lose data.
  OsClose(fd);
}

void MakeFolder(const std::string& path, mode_t mode) {
  Check(Again([&] { return OsMkdir(path.c_str(), mode); }), path);
  int fd = Open(path, O_RDONLY | O_DIRECTORY);
  // mkdir applies the umask: 0755 under umask 077 would give 0700, which this sets back to 0755.
  if (Again([&] { return OsFchmod(fd, mode); }) != 0) {
    int err = errno;
    OsClose(fd);
    throw FileFailure(path, err);
  }
  OsClose(fd);
}

void Rename(const std::string& from, const std::string& to, unsigned flags) {
  if (Again([&] { return OsRename(from.c_str(), to.c_str(), flags); }) != 0) {
    // Saved first, as building the message may change errno.
    int err = errno;
    throw Failure(from + " -> " + to + ": " + std::strerror(err));
  }
}

void MakeLink(const std::string& target, const std::string& path) {
  Check(Again([&] { return OsSymlink(target.c_str(), path.c_str()); }), path);
}

bool RemoveFile(const std::string& path) {
  if (Again([&] { return OsUnlink(path.c_str()); }) == 0) return true;
  if (errno == ENOENT) return false;
  throw FileFailure(path, errno);
}

void RemoveTree(const std::string& path) {
  std::optional<struct stat> status = Look(path);
  if (!status) return;
  // Look does not follow links, so a link to a folder is itself removed and the folder's contents
  // stay.
  if (!S_ISDIR(status->st_mode)) {
    RemoveFile(path);
    return;
  }
  // Children go first because rmdir takes only an empty folder; a failure part way leaves the rest
  // in place.
  for (const std::string& name : List(path)) RemoveTree(path + "/" + name);
  Check(Again([&] { return OsRmdir(path.c_str()); }), path);
}

void RemoveTreeAfterFailure(const std::string& path) {
  try {
    RemoveTree(path);
  } catch (const Failure&) {
    // The failure under way is the one to tell.
  }
}

}  // namespace popr::update
