// The file and folder operations of popr-update, through the system-call
// seam, each throwing a Failure that names the path when it fails. What is
// written to last is written durably: a file's data is synced before it is
// closed, and a name made, replaced or removed in a folder lasts only once
// that folder is synced (SyncFolder), which the callers do at the points
// where their order matters.
//
// A keyboard break does not fail these calls: an interrupted call is made
// again, and the program stops at the next point where stopping leaves
// nothing half done (cli::Program::BreakCame).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace popr::update {

// Why a command cannot go on: one line, "PATH: reason" or a sentence.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// "path: strerror(err)".
Failure FileFailure(const std::string& path, int err);

// The folder part of path ("/a/b" of "/a/b/c"), and the last part.
std::string FolderOf(const std::string& path);
std::string BaseName(const std::string& path);

// What is at path, not following a final link; nothing when there is
// nothing there.
std::optional<struct stat> Look(const std::string& path);
// The same, following links.
std::optional<struct stat> LookThrough(const std::string& path);
// The target of the link at path.
std::string LinkTarget(const std::string& path);

// The bytes of the regular file at path.
std::string ReadBytes(const std::string& path);
// The names in the folder at path, sorted, "." and ".." left out.
std::vector<std::string> List(const std::string& path);

// The mode, owner and group a file put in place takes.
struct Ownership {
  mode_t mode = 0644;
  std::optional<uid_t> owner;  // kept as they are when not given
  std::optional<gid_t> group;
};

// Writes all of bytes to fd, open on path; a failed write closes fd.
void WriteAllOf(int fd, const std::string& path, std::string_view bytes);
// Creates path (which must not exist: O_EXCL) with bytes and ownership,
// synced and closed.
void WriteNew(const std::string& path, std::string_view bytes, const Ownership& ownership);
// Replaces the file at path whole: written beside it (path + ".new"),
// synced, renamed over it, and its folder synced.
void ReplaceWhole(const std::string& path, std::string_view bytes, mode_t mode = 0644);
// Syncs the data of the file or folder at path; given a mode, first gives
// it that mode, whatever the umask made of it.
void Sync(const std::string& path, std::optional<mode_t> mode = std::nullopt);
inline void SyncFolder(const std::string& path) { Sync(path); }

// Makes the folder at path with mode, whatever the umask: TALVIK reads the
// link layout's generations through the state folder.
void MakeFolder(const std::string& path, mode_t mode = 0755);
void Rename(const std::string& from, const std::string& to, unsigned flags = 0);
void MakeLink(const std::string& target, const std::string& path);
// Removes the file or link at path; true when there was one.
bool RemoveFile(const std::string& path);
// Removes the folder at path and everything in it; nothing there is fine.
void RemoveTree(const std::string& path);
// The same, as far as it goes, for a run that is failing already: what is
// left, the next run tidies up.
void RemoveTreeAfterFailure(const std::string& path);

}  // namespace popr::update
