#include "fileio/syscalls.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "fileio/run.h"

namespace popr {

const SystemCalls RealSystemCalls = {
    [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
    ::read,
    ::write,
    ::close,
    [](int fd, struct stat* status) { return ::fstat(fd, status); },
    [](const char* path, struct stat* status) { return ::stat(path, status); },
    [](int fd, void* buffer, size_t count) {
      return static_cast<ssize_t>(::syscall(SYS_getdents64, fd, buffer, count));
    },
    ::fsync,
    [](const char* from, const char* to, unsigned flags) { return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, flags); },
    ::mkdir,
    ::unlink,
    ::rmdir,
    ::symlink,
    ::readlink,
    [](const char* path, struct stat* status) { return ::lstat(path, status); },
    ::fchmod,
    ::fchown,
    ::flock,
    ::ftruncate,
    ::chdir,
    ::fchdir,
};

SystemCalls Sys = RealSystemCalls;

namespace {

volatile sig_atomic_t breakPending = 0;
bool runEnding = false;
// The end path's console writes give up at endDeadline once it is set.
bool endBounded = false;
timespec endDeadline;
bool brokenWhileEnding = false;
struct sigaction savedInterrupt;
struct sigaction savedPipe;

// The handles opened during the current run and not closed yet. A run opens
// at most a handful; one beyond the table is simply not tracked.
constexpr int MaxRunFiles = 32;
int runFiles[MaxRunFiles];
int runFileCount = 0;
bool trackingRunFiles = false;

void ForgetRunFile(int fd) {
  for (int k = 0; k < runFileCount; ++k) {
    if (runFiles[k] == fd) {
      runFiles[k] = runFiles[--runFileCount];
      return;
    }
  }
}

extern "C" void OnInterrupt(int) { breakPending = 1; }

// Only interrupts a write of the end path that blocks past the deadline.
extern "C" void OnEndAlarm(int) {}

// Runs call until it is not interrupted by a signal other than a keyboard
// break; errno is left as the last attempt set it. A call that a break
// interrupted while the run ends, or outside a run, fails with EINTR: the
// end path, or the companion program, acts on the break.
template <typename Call>
auto Retrying(Call call) {
  ActOnBreak();
  for (;;) {
    auto result = call();
    if (result == -1 && errno == EINTR) {
      int saved = errno;
      ActOnBreak();
      if (breakPending && (runEnding || !RunInProgress())) {
        errno = saved;
        return result;
      }
      continue;
    }
    int saved = errno;
    ActOnBreak();
    errno = saved;
    return result;
  }
}

void BoundEndWait() {
  if (endBounded) return;
  endBounded = true;
  clock_gettime(CLOCK_MONOTONIC, &endDeadline);
  endDeadline.tv_sec += EndWaitMilliseconds / 1000;
  endDeadline.tv_nsec += (EndWaitMilliseconds % 1000) * 1000000L;
  if (endDeadline.tv_nsec >= 1000000000L) {
    endDeadline.tv_nsec -= 1000000000L;
    ++endDeadline.tv_sec;
  }
}

long MillisecondsLeft() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  long left = (endDeadline.tv_sec - now.tv_sec) * 1000L + (endDeadline.tv_nsec - now.tv_nsec) / 1000000L;
  return left > 0 ? left : 0;
}

// A write that gives up (-1 with ETIMEDOUT) at the deadline: poll waits for
// the output to take something, and an alarm at the deadline interrupts a
// write that blocks all the same, as one to a terminal with too little room
// for the whole text does. Breaks and other signals only make it look again.
ssize_t WriteBeforeDeadline(int fd, const void* buffer, size_t count) {
  for (;;) {
    long left = MillisecondsLeft();
    if (left == 0) {
      errno = ETIMEDOUT;
      return -1;
    }
    struct pollfd output = {fd, POLLOUT, 0};
    int ready = poll(&output, 1, static_cast<int>(left));
    if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
    // Ready, or a descriptor poll cannot wait for: the write tells.
    struct sigaction alarm = {};
    alarm.sa_handler = OnEndAlarm;
    sigemptyset(&alarm.sa_mask);
    alarm.sa_flags = 0;  // no SA_RESTART: the alarm must end a blocked write
    struct sigaction savedAlarm;
    sigaction(SIGALRM, &alarm, &savedAlarm);
    struct itimerval timer = {};
    timer.it_value.tv_sec = left / 1000;
    timer.it_value.tv_usec = (left % 1000) * 1000;
    struct itimerval savedTimer;
    setitimer(ITIMER_REAL, &timer, &savedTimer);
    ssize_t result = Sys.write(fd, buffer, count);
    int err = errno;
    setitimer(ITIMER_REAL, &savedTimer, nullptr);
    sigaction(SIGALRM, &savedAlarm, nullptr);
    if (result == -1 && err == EINTR) continue;
    errno = err;
    return result;
  }
}

// A write of the end path: it waits as long as the output takes, until a
// break interrupts it; from then on, or from the start after a break, it
// waits only up to the deadline.
ssize_t EndingWrite(int fd, const void* buffer, size_t count) {
  for (;;) {
    if (endBounded) return WriteBeforeDeadline(fd, buffer, count);
    ssize_t result = Sys.write(fd, buffer, count);
    if (result == -1 && errno == EINTR) {
      if (breakPending) {
        breakPending = 0;
        brokenWhileEnding = true;
        BoundEndWait();
      }
      continue;
    }
    return result;
  }
}

}  // namespace

void ActOnBreak() {
  if (breakPending && !runEnding && RunInProgress()) {
    breakPending = 0;
    ProgramExit(error::KeyboardBreak);
  }
}

int OsOpen(const char* path, int flags, mode_t mode) {
  // Tracked at once: a break acted on right after the open ends the run
  // before the caller sees the handle. A low descriptor counts too: with the
  // standard input closed the zones table opens on 0, which the file close
  // keeps open as a standard handle, so only the run's end closes it.
  return Retrying([&] {
    int fd = Sys.open(path, flags, mode);
    if (fd >= 0 && trackingRunFiles && runFileCount < MaxRunFiles) runFiles[runFileCount++] = fd;
    return fd;
  });
}

ssize_t OsRead(int fd, void* buffer, size_t count) {
  return Retrying([&] { return Sys.read(fd, buffer, count); });
}

ssize_t OsWrite(int fd, const void* buffer, size_t count) {
  if (runEnding) return EndingWrite(fd, buffer, count);
  return Retrying([&] { return Sys.write(fd, buffer, count); });
}

ssize_t OsWriteKept(int fd, const void* buffer, size_t count) {
  if (runEnding) return EndingWrite(fd, buffer, count);
  ActOnBreak();
  for (;;) {
    ssize_t result = Sys.write(fd, buffer, count);
    if (result == -1 && errno == EINTR && !breakPending) continue;
    return result;
  }
}

int OsClose(int fd) {
  // A close that a signal interrupted has released the descriptor all the
  // same on Linux; retrying could close one that another open reused.
  ActOnBreak();
  ForgetRunFile(fd);
  int result = Sys.close(fd);
  if (result == -1 && errno == EINTR) result = 0;
  int saved = errno;
  ActOnBreak();
  errno = saved;
  return result;
}

int OsFstat(int fd, struct stat* status) {
  return Retrying([&] { return Sys.fstat(fd, status); });
}

int OsStat(const char* path, struct stat* status) {
  return Retrying([&] { return Sys.stat(path, status); });
}

ssize_t OsReadDirectory(int fd, void* buffer, size_t count) {
  return Retrying([&] { return Sys.readDirectory(fd, buffer, count); });
}

int OsFsync(int fd) {
  return Retrying([&] { return Sys.fsync(fd); });
}

int OsRename(const char* from, const char* to, unsigned flags) {
  return Retrying([&] { return Sys.rename(from, to, flags); });
}

int OsMkdir(const char* path, mode_t mode) {
  return Retrying([&] { return Sys.mkdir(path, mode); });
}

int OsUnlink(const char* path) {
  return Retrying([&] { return Sys.unlink(path); });
}

int OsRmdir(const char* path) {
  return Retrying([&] { return Sys.rmdir(path); });
}

int OsSymlink(const char* target, const char* path) {
  return Retrying([&] { return Sys.symlink(target, path); });
}

ssize_t OsReadlink(const char* path, char* buffer, size_t size) {
  return Retrying([&] { return Sys.readlink(path, buffer, size); });
}

int OsLstat(const char* path, struct stat* status) {
  return Retrying([&] { return Sys.lstat(path, status); });
}

int OsFchmod(int fd, mode_t mode) {
  return Retrying([&] { return Sys.fchmod(fd, mode); });
}

int OsFchown(int fd, uid_t owner, gid_t group) {
  return Retrying([&] { return Sys.fchown(fd, owner, group); });
}

int OsFlock(int fd, int operation) {
  return Retrying([&] { return Sys.flock(fd, operation); });
}

int OsFtruncate(int fd, off_t length) {
  return Retrying([&] { return Sys.ftruncate(fd, length); });
}

int OsChdir(const char* path) {
  return Retrying([&] { return Sys.chdir(path); });
}

int OsFchdir(int fd) {
  return Retrying([&] { return Sys.fchdir(fd); });
}

namespace {

// Whether a companion program has its signals installed for its whole run.
bool programSignals = false;
struct sigaction programInterrupt;
struct sigaction programPipe;

void InstallSignals(struct sigaction& interruptBefore, struct sigaction& pipeBefore) {
  struct sigaction interrupt = {};
  interrupt.sa_handler = OnInterrupt;
  sigemptyset(&interrupt.sa_mask);
  interrupt.sa_flags = 0;  // no SA_RESTART: a blocked read or open must return
  sigaction(SIGINT, &interrupt, &interruptBefore);
  // A run started with breaks ignored (a background job) keeps ignoring them.
  if (interruptBefore.sa_handler == SIG_IGN) sigaction(SIGINT, &interruptBefore, nullptr);
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &pipeBefore);
}

}  // namespace

void InstallRunSignals() {
  if (!programSignals) breakPending = 0;
  runEnding = false;
  endBounded = false;
  brokenWhileEnding = false;
  InstallSignals(savedInterrupt, savedPipe);
}

void RestoreRunSignals() {
  sigaction(SIGINT, &savedInterrupt, nullptr);
  sigaction(SIGPIPE, &savedPipe, nullptr);
  if (!programSignals) breakPending = 0;
}

void InstallProgramSignals() {
  breakPending = 0;
  programSignals = true;
  InstallSignals(programInterrupt, programPipe);
}

void RestoreProgramSignals() {
  sigaction(SIGINT, &programInterrupt, nullptr);
  sigaction(SIGPIPE, &programPipe, nullptr);
  programSignals = false;
  breakPending = 0;
}

void NoteKeyboardBreak() { breakPending = 1; }

bool BreakPending() { return breakPending != 0; }

void SetRunEnding(bool ending, bool afterBreak) {
  runEnding = ending;
  if (ending && afterBreak) BoundEndWait();
  if (!ending) {
    endBounded = false;
    brokenWhileEnding = false;
  }
}

bool BrokenWhileEnding() { return brokenWhileEnding; }

void BeginRunFiles() {
  runFileCount = 0;
  trackingRunFiles = true;
}

void CloseRunFiles() {
  while (runFileCount > 0) Sys.close(runFiles[--runFileCount]);
  trackingRunFiles = false;
}

}  // namespace popr
