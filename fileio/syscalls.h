// The operating-system calls of the file and console layer. They all go
// through the table Sys, whose entries are the real calls unless a test
// swaps one to make it fail with a chosen errno or write short.
//
// The Os... wrappers are what the layer calls. They retry a call that a
// signal interrupted, and act on a keyboard break: the run ends with exit
// code 255 after the interrupted call returns, or at the next call when the
// break came between calls.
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
};

extern const SystemCalls RealSystemCalls;
extern SystemCalls Sys;

int OsOpen(const char* path, int flags, mode_t mode);
ssize_t OsRead(int fd, void* buffer, size_t count);
ssize_t OsWrite(int fd, const void* buffer, size_t count);
int OsClose(int fd);
int OsFstat(int fd, struct stat* status);
int OsStat(const char* path, struct stat* status);

// Keyboard break handling for the duration of a run: SIGINT only records the
// break (installed without SA_RESTART, so a blocked call returns), SIGPIPE is
// ignored so that a closed pipe fails the write instead of killing the run.
void InstallRunSignals();
void RestoreRunSignals();
// Records a keyboard break, as the SIGINT handler does.
void NoteKeyboardBreak();
// While the run is ending, a break no longer ends it a second time, and an
// interrupted call gives up instead of being retried.
void SetRunEnding(bool ending);

// The files a run opens belong to it. The end path leaves the record and
// input files open, as a process that ends leaves them to the system to
// close; ExecuteRun closes the ones still open before it returns, so that
// runs in one process leave no handles behind.
void BeginRunFiles();
void CloseRunFiles();

}  // namespace popr
