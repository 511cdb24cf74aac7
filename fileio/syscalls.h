// The operating-system calls of the file and console layer. They all go
// through the table Sys, whose entries are the real calls unless a test
// swaps one to make it fail with a chosen errno or write short.
//
// The Os... wrappers are what the layer calls. They retry a call that a
// signal interrupted, and act on a keyboard break: the run ends with exit
// code 255 after the interrupted call returns, or at the next call when the
// break came between calls. Console text is written by OsWriteKept, which
// leaves acting on the break to its caller, so that text a break kept from
// going out is still waiting when the run ends.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace popr {

struct SystemCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*read)(int fd, void* buffer, size_t count);
  ssize_t (*write)(int fd, const void* buffer, size_t count);
  int (*close)(int fd);
  int (*fstat)(int fd, struct stat* status);
  int (*stat)(const char* path, struct stat* status);
  // The next entries of an open directory (getdents64): the bytes given,
  // 0 at its end.
  ssize_t (*readDirectory)(int fd, void* buffer, size_t count);
  // What popr-update needs to put files in place and keep them there: each
  // is the system call of the same name (rename is renameat2 in the current
  // folder, with its flags: 0, RENAME_NOREPLACE or RENAME_EXCHANGE). popr's
  // own run makes none of them.
  int (*fsync)(int fd);
  int (*rename)(const char* from, const char* to, unsigned flags);
  int (*mkdir)(const char* path, mode_t mode);
  int (*unlink)(const char* path);
  int (*rmdir)(const char* path);
  int (*symlink)(const char* target, const char* path);
  ssize_t (*readlink)(const char* path, char* buffer, size_t size);
  int (*lstat)(const char* path, struct stat* status);
  int (*fchmod)(int fd, mode_t mode);
  int (*fchown)(int fd, uid_t owner, gid_t group);
  int (*flock)(int fd, int operation);
  int (*ftruncate)(int fd, off_t length);
  // The working folder, for popr-update's compilation of a set in a folder
  // of its own: popr's run writes its record files into the working folder.
  int (*chdir)(const char* path);
  int (*fchdir)(int fd);
};

extern const SystemCalls RealSystemCalls;
extern SystemCalls Sys;

int OsOpen(const char* path, int flags, mode_t mode);
ssize_t OsRead(int fd, void* buffer, size_t count);
ssize_t OsWrite(int fd, const void* buffer, size_t count);
// A write of text that stays waiting until the call has taken it: a break
// that interrupts the call gives -1 with EINTR (nothing was taken), and a
// break that arrives during a call that succeeds waits; either way the
// caller first accounts for what the call took, then calls ActOnBreak.
ssize_t OsWriteKept(int fd, const void* buffer, size_t count);
int OsClose(int fd);
int OsFstat(int fd, struct stat* status);
int OsStat(const char* path, struct stat* status);
ssize_t OsReadDirectory(int fd, void* buffer, size_t count);
int OsFsync(int fd);
int OsRename(const char* from, const char* to, unsigned flags = 0);
int OsMkdir(const char* path, mode_t mode);
int OsUnlink(const char* path);
int OsRmdir(const char* path);
int OsSymlink(const char* target, const char* path);
ssize_t OsReadlink(const char* path, char* buffer, size_t size);
int OsLstat(const char* path, struct stat* status);
int OsFchmod(int fd, mode_t mode);
int OsFchown(int fd, uid_t owner, gid_t group);
int OsFlock(int fd, int operation);
int OsFtruncate(int fd, off_t length);
int OsChdir(const char* path);
int OsFchdir(int fd);

// Keyboard break handling for the duration of a run: SIGINT only records the
// break (installed without SA_RESTART, so a blocked call returns), SIGPIPE is
// ignored so that a closed pipe fails the write instead of killing the run.
void InstallRunSignals();
void RestoreRunSignals();
// The same for the whole of a companion program, which acts on a break
// itself (BreakPending) and makes runs of its own in between: a break stays
// pending across them until the program has acted on it.
void InstallProgramSignals();
void RestoreProgramSignals();
// Records a keyboard break, as the SIGINT handler does.
void NoteKeyboardBreak();
// Ends the run with 255 when a break is pending, unless the run is ending.
// Outside a run (a companion program between its readings of a table) the
// break stays pending for the program to act on.
void ActOnBreak();
bool BreakPending();
// While the run is ending, a break no longer ends it a second time. The
// end path's writes to the console wait for the output as long as it takes,
// until a break: once the run ends after a break (afterBreak), or a break
// interrupts one of them, they wait at most EndWaitMilliseconds in all, then
// give up, so that a stopped terminal or a full pipe cannot hang the end.
inline constexpr int EndWaitMilliseconds = 1000;
void SetRunEnding(bool ending, bool afterBreak = false);
// Whether a break interrupted a write of the end path.
bool BrokenWhileEnding();

// The files a run opens belong to it. The end path leaves the record and
// input files open, as a process that ends leaves them to the system to
// close; ExecuteRun closes the ones still open before it returns, so that
// runs in one process leave no handles behind.
void BeginRunFiles();
void CloseRunFiles();

}  // namespace popr
