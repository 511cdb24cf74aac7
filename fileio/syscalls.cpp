#include "fileio/syscalls.h"

#include <fcntl.h>
#include <signal.h>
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
};

SystemCalls Sys = RealSystemCalls;

namespace {

volatile sig_atomic_t breakPending = 0;
bool runEnding = false;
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

void ActOnBreak() {
  if (breakPending && !runEnding) {
    breakPending = 0;
    ProgramExit(error::KeyboardBreak);
  }
}

// Runs call until it is not interrupted by a signal other than a keyboard
// break; errno is left as the last attempt set it.
template <typename Call>
auto Retrying(Call call) {
  ActOnBreak();
  for (;;) {
    auto result = call();
    if (result == -1 && errno == EINTR) {
      int saved = errno;
      ActOnBreak();
      if (runEnding && breakPending) {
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

}  // namespace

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
  return Retrying([&] { return Sys.write(fd, buffer, count); });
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

void InstallRunSignals() {
  breakPending = 0;
  runEnding = false;
  struct sigaction interrupt = {};
  interrupt.sa_handler = OnInterrupt;
  sigemptyset(&interrupt.sa_mask);
  interrupt.sa_flags = 0;  // no SA_RESTART: a blocked read or open must return
  sigaction(SIGINT, &interrupt, &savedInterrupt);
  // A run started with breaks ignored (a background job) keeps ignoring them.
  if (savedInterrupt.sa_handler == SIG_IGN) sigaction(SIGINT, &savedInterrupt, nullptr);
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &savedPipe);
}

void RestoreRunSignals() {
  sigaction(SIGINT, &savedInterrupt, nullptr);
  sigaction(SIGPIPE, &savedPipe, nullptr);
  breakPending = 0;
}

void NoteKeyboardBreak() { breakPending = 1; }

void SetRunEnding(bool ending) { runEnding = ending; }

void BeginRunFiles() {
  runFileCount = 0;
  trackingRunFiles = true;
}

void CloseRunFiles() {
  while (runFileCount > 0) Sys.close(runFiles[--runFileCount]);
  trackingRunFiles = false;
}

}  // namespace popr
