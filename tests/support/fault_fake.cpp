/*
 * Replaces the table Sys with static functions that all lead into Pass, which finds the fake
 * through the pointer active. Pass counts the call, asks Hit whether an armed fault is due, makes,
 * alters or skips the real call through saved_, and hands the outcome to Note. Note remembers the
 * path each descriptor was opened by, and OnPath looks it up to match faults on descriptors, so
 * the open must go through the fake too. Only the counters are atomic; faults, log and descriptor
 * maps are plain state for the thread that makes the calls.
 */
#include "tests/support/fault_fake.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace popr::testkit {

namespace {

// The table holds plain function pointers, which carry no object, so the static functions find
// their fake here. Null whenever no fake is installed.
FaultFake* active = nullptr;

// strerrorname_np is a glibc extension that gives the constant's name, such as "ENOSPC", and null
// for a number it does not know, which then reads like "errno 9999".
std::string ErrnoName(int err) {
  const char* name = strerrorname_np(err);
  return name != nullptr ? name : "errno " + std::to_string(err);
}

// Counts a call as under way for as long as it lives.
class UnderWay {
 public:
  explicit UnderWay(std::atomic<int>& counter) : counter_(counter) { ++counter_; }
  ~UnderWay() { --counter_; }
  UnderWay(const UnderWay&) = delete;
  UnderWay& operator=(const UnderWay&) = delete;

 private:
  std::atomic<int>& counter_;
};

}  // namespace

const char* OpName(Op op) {
  switch (op) {
    case Op::Open: return "open";
    case Op::Read: return "read";
    case Op::Write: return "write";
    case Op::Close: return "close";
    case Op::Fstat: return "fstat";
    case Op::Stat: return "stat";
    case Op::ReadDirectory: return "readdir";
    case Op::Fsync: return "fsync";
    case Op::Rename: return "rename";
    case Op::Mkdir: return "mkdir";
    case Op::Unlink: return "unlink";
    case Op::Rmdir: return "rmdir";
    case Op::Symlink: return "symlink";
    case Op::Readlink: return "readlink";
    case Op::Lstat: return "lstat";
    case Op::Fchmod: return "fchmod";
    case Op::Fchown: return "fchown";
    case Op::Flock: return "flock";
    case Op::Ftruncate: return "ftruncate";
    case Op::Chdir: return "chdir";
    case Op::Fchdir: return "fchdir";
  }
  return "?";
}

bool TakesPath(Op op) {
  switch (op) {
    case Op::Open:
    case Op::Stat:
    case Op::Rename:
    case Op::Mkdir:
    case Op::Unlink:
    case Op::Rmdir:
    case Op::Symlink:
    case Op::Readlink:
    case Op::Lstat:
    case Op::Chdir: return true;
    default: return false;
  }
}

// The fields the factories leave alone keep their defaults, no path, no descriptor and not later,
// so the fault matches every call of op until OnPath or OnFd narrows it.
Fault Fault::Fail(Op op, int nth, int err) {
  Fault fault;
  fault.op = op;
  fault.nth = nth;
  fault.kind = Kind::Fail;
  fault.err = err;
  return fault;
}

Fault Fault::Short(int nth, size_t keep) {
  Fault fault;
  fault.op = Op::Write;
  fault.nth = nth;
  fault.kind = Kind::Short;
  fault.keep = keep;
  return fault;
}

Fault Fault::Break(Op op, int nth) {
  Fault fault;
  fault.op = op;
  fault.nth = nth;
  fault.kind = Kind::Break;
  return fault;
}

Fault Fault::Interrupt(Op op, int nth) {
  Fault fault;
  fault.op = op;
  fault.nth = nth;
  fault.kind = Kind::Interrupt;
  return fault;
}

Fault Fault::Stop(Op op, int nth) {
  Fault fault;
  fault.op = op;
  fault.nth = nth;
  fault.kind = Kind::Stop;
  return fault;
}

// Returns a changed copy, as OnFd and AndLater do, so they chain and combine: with both a path and
// a descriptor set, a call has to match both.
Fault Fault::OnPath(const std::string& only) const {
  Fault fault = *this;
  fault.path = only;
  return fault;
}

Fault Fault::OnFd(int only) const {
  Fault fault = *this;
  fault.fd = only;
  return fault;
}

Fault Fault::AndLater() const {
  Fault fault = *this;
  fault.later = true;
  return fault;
}

std::string Describe(const Fault& fault) {
  std::string text = std::string(OpName(fault.op)) + "#" + std::to_string(fault.nth);
  if (fault.later) text += "..";
  switch (fault.kind) {
    case Fault::Kind::Fail: text += " " + ErrnoName(fault.err); break;
    case Fault::Kind::Short: text += " short " + std::to_string(fault.keep); break;
    case Fault::Kind::Break: text += " break"; break;
    case Fault::Kind::Interrupt: text += " interrupt"; break;
    case Fault::Kind::Stop: text += " stop"; break;
  }
  if (!fault.path.empty()) text += " on " + fault.path;
  if (fault.fd != -1) text += " on fd " + std::to_string(fault.fd);
  return text;
}

void PrintTo(const Fault& fault, std::ostream* os) { *os << Describe(fault); }

// saved_ copies the table before the body overwrites it, so it holds what calls pass through to
// and what the destructor puts back.
FaultFake::FaultFake() : saved_(Sys) {
  // A second fake would save the first one's functions, and those would come back to the second
  // through active without end.
  if (active != nullptr) {
    std::fputs("FaultFake: a second fake while one is installed\n", stderr);
    std::abort();
  }
  active = this;
  // Filled by position, so the order has to be that of the fields of SystemCalls. Unlink, Rmdir
  // and Chdir share one type, so swapping them would still compile.
  Sys = SystemCalls{Open,   Read,  Write,  Close,   Fstat,    Stat,  ReadDirectory, Fsync,  Rename, Mkdir,
                    Unlink, Rmdir, Symlink, Readlink, Lstat, Fchmod, Fchown,        Flock, Ftruncate,
                    Chdir,  Fchdir};
}

FaultFake::~FaultFake() {
  // The table goes back first: a call through the fake's functions once active is null would
  // dereference a null pointer.
  Sys = saved_;
  active = nullptr;
}

void FaultFake::Arm(const Fault& fault) { armed_.push_back(Armed{fault, 0}); }

void FaultFake::Disarm() { armed_.clear(); }

std::array<int, OpCount> FaultFake::Counts() const {
  std::array<int, OpCount> counts;
  for (size_t k = 0; k < OpCount; ++k) counts[k] = counts_[k];
  return counts;
}

std::vector<Call> FaultFake::Log(Op op) const {
  std::vector<Call> calls;
  for (const Call& call : log_) {
    if (call.op == op) calls.push_back(call);
  }
  return calls;
}

// The names of open descriptors stay too, so a fault on a path still matches a descriptor opened
// before the reset. The number of triggered faults also runs on.
void FaultFake::Reset() {
  for (auto& count : counts_) count = 0;
  log_.clear();
}

bool FaultFake::OnPath(const Fault& fault, Op op, int fd, const char* path, const char* to) const {
  if (fault.path.empty()) return true;
  if (TakesPath(op)) {
    // Names are compared as text, so "a" and "./a" differ. The second name counts for a rename
    // alone; a symlink's target never matches.
    return (path != nullptr && fault.path == path) || (op == Op::Rename && to != nullptr && fault.path == to);
  }
  // A descriptor not opened through this fake, or closed since, has no entry and matches no path.
  auto opened = opened_.find(fd);
  return opened != opened_.end() && opened->second == fault.path;
}

const Fault* FaultFake::Hit(Op op, int fd, const char* path, const char* to) {
  const Fault* hit = nullptr;
  // The loop goes on after a hit so that every matching fault counts the call. With writes 1 and 2
  // armed to fail, the first call brings both to 1 and hits the first fault, and the second call
  // hits the other. When two are due at once, the one armed first wins.
  for (Armed& armed : armed_) {
    const Fault& fault = armed.fault;
    if (fault.op != op || !OnPath(fault, op, fd, path, to)) continue;
    if (fault.fd != -1 && (TakesPath(op) || fault.fd != fd)) continue;
    ++armed.seen;
    bool now = armed.seen == fault.nth || (fault.later && armed.seen > fault.nth);
    if (now && hit == nullptr) hit = &fault;
  }
  if (hit != nullptr) ++triggered_;
  return hit;
}

void FaultFake::Note(Op op, int fd, const char* path, const Details& details, long result) {
  // Done before the check of keepLog_, because OnPath needs the names even when no log is kept. A
  // reused descriptor number takes its new path here.
  if (op == Op::Open && result >= 0) {
    opened_[static_cast<int>(result)] = path;
    openFlags_[static_cast<int>(result)] = details.flags;
  }
  if (!keepLog_) return;
  std::string name;
  if (path != nullptr) {
    name = path;
  } else {
    auto opened = opened_.find(fd);
    if (opened != opened_.end()) name = opened->second;
  }
  int callFd = op == Op::Open ? static_cast<int>(result) : fd;
  Call call{op, TakesPath(op) && op != Op::Open ? -1 : callFd, name, details.count, result};
  if (details.to != nullptr) call.to = details.to;
  call.flags = details.flags;
  if (auto flags = openFlags_.find(callFd); flags != openFlags_.end()) call.openFlags = flags->second;
  // Only the bytes the call accepted are kept: a write of "abcd" cut to 2 logs "ab", and a failed
  // one logs none.
  if (keepBytes_ && op == Op::Write && result > 0) {
    call.bytes.assign(static_cast<const char*>(details.bytes), static_cast<size_t>(result));
  }
  log_.push_back(std::move(call));
}

// Every call: counted, then either the armed fault's outcome or the call of
// the table the fake replaced; make(limit) makes that call, writing at most
// limit bytes.
template <typename Make>
long FaultFake::Pass(Op op, int fd, const char* path, const Details& details, Make make) {
  size_t k = static_cast<size_t>(op);
  size_t count = details.count;
  // Counted before it is marked as under way, so a thread that sees InCall true finds this call
  // already in Calls.
  ++counts_[k];
  UnderWay underWay(inCall_[k]);
  const Fault* fault = Hit(op, fd, path, details.to);
  if (fault != nullptr && fault->kind == Fault::Kind::Stop) {
    // The process ends before Note, so a stopped call is never logged. Its count is not limited,
    // and its result goes nowhere.
    make(count);
    _exit(StoppedStatus);
  }
  bool shortWrite = fault != nullptr && fault->kind == Fault::Kind::Short;
  long result = -1;
  int err = 0;
  // The real call is made when no fault hit, for a short write, and for a close even when it is to
  // report failure. Otherwise buffers and files stay untouched.
  if (fault == nullptr || shortWrite || op == Op::Close) {
    // The smaller of keep and count: keep 2 cuts a 4-byte write to 2, while keep 22 leaves a
    // 3-byte write whole.
    result = make(shortWrite && fault->keep < count ? fault->keep : count);
    err = errno;
  }
  if (fault != nullptr && !shortWrite) {
    // The break is noted before the caller gets to see EINTR.
    if (fault->kind == Fault::Kind::Break) NoteKeyboardBreak();
    err = fault->kind == Fault::Kind::Fail ? fault->err : EINTR;
    result = -1;
  }
  Note(op, fd, path, details, result);
  // Erased after Note, which still needs the name for the close's own entry, and erased whatever
  // was reported, since the number can be given out again.
  if (op == Op::Close) opened_.erase(fd);
  // Set last, because the map and log work in between may change errno.
  errno = err;
  return result;
}

int FaultFake::Open(const char* path, int flags, mode_t mode) {
  return static_cast<int>(active->Pass(Op::Open, -1, path, {.flags = flags}, [&](size_t) {
    return active->saved_.open(path, flags, mode);
  }));
}

ssize_t FaultFake::Read(int fd, void* buffer, size_t count) {
  return active->Pass(Op::Read, fd, nullptr, {.count = count}, [&](size_t limit) {
    return active->saved_.read(fd, buffer, limit);
  });
}

ssize_t FaultFake::Write(int fd, const void* buffer, size_t count) {
  return active->Pass(Op::Write, fd, nullptr, {.count = count, .bytes = buffer}, [&](size_t limit) {
    return active->saved_.write(fd, buffer, limit);
  });
}

int FaultFake::Close(int fd) {
  return static_cast<int>(
      active->Pass(Op::Close, fd, nullptr, {}, [&](size_t) { return active->saved_.close(fd); }));
}

int FaultFake::Fstat(int fd, struct stat* status) {
  return static_cast<int>(active->Pass(Op::Fstat, fd, nullptr, {}, [&](size_t) {
    return active->saved_.fstat(fd, status);
  }));
}

int FaultFake::Stat(const char* path, struct stat* status) {
  return static_cast<int>(active->Pass(Op::Stat, -1, path, {}, [&](size_t) {
    return active->saved_.stat(path, status);
  }));
}

ssize_t FaultFake::ReadDirectory(int fd, void* buffer, size_t count) {
  return active->Pass(Op::ReadDirectory, fd, nullptr, {.count = count}, [&](size_t limit) {
    return active->saved_.readDirectory(fd, buffer, limit);
  });
}

int FaultFake::Fsync(int fd) {
  return static_cast<int>(
      active->Pass(Op::Fsync, fd, nullptr, {}, [&](size_t) { return active->saved_.fsync(fd); }));
}

int FaultFake::Rename(const char* from, const char* to, unsigned flags) {
  return static_cast<int>(active->Pass(Op::Rename, -1, from, {.to = to, .flags = static_cast<long>(flags)},
                                       [&](size_t) { return active->saved_.rename(from, to, flags); }));
}

int FaultFake::Mkdir(const char* path, mode_t mode) {
  return static_cast<int>(active->Pass(Op::Mkdir, -1, path, {.flags = static_cast<long>(mode)},
                                       [&](size_t) { return active->saved_.mkdir(path, mode); }));
}

int FaultFake::Unlink(const char* path) {
  return static_cast<int>(
      active->Pass(Op::Unlink, -1, path, {}, [&](size_t) { return active->saved_.unlink(path); }));
}

int FaultFake::Rmdir(const char* path) {
  return static_cast<int>(
      active->Pass(Op::Rmdir, -1, path, {}, [&](size_t) { return active->saved_.rmdir(path); }));
}

int FaultFake::Symlink(const char* target, const char* path) {
  // The link's own name goes in as the path, the one faults match, and the target only as a detail
  // for the log.
  return static_cast<int>(active->Pass(Op::Symlink, -1, path, {.to = target},
                                       [&](size_t) { return active->saved_.symlink(target, path); }));
}

ssize_t FaultFake::Readlink(const char* path, char* buffer, size_t size) {
  // The limit is ignored here and in the calls without a byte count, since only a short write
  // lowers it.
  return active->Pass(Op::Readlink, -1, path, {.count = size},
                      [&](size_t) { return active->saved_.readlink(path, buffer, size); });
}

int FaultFake::Lstat(const char* path, struct stat* status) {
  return static_cast<int>(
      active->Pass(Op::Lstat, -1, path, {}, [&](size_t) { return active->saved_.lstat(path, status); }));
}

int FaultFake::Fchmod(int fd, mode_t mode) {
  return static_cast<int>(active->Pass(Op::Fchmod, fd, nullptr, {.flags = static_cast<long>(mode)},
                                       [&](size_t) { return active->saved_.fchmod(fd, mode); }));
}

int FaultFake::Fchown(int fd, uid_t owner, gid_t group) {
  return static_cast<int>(active->Pass(Op::Fchown, fd, nullptr, {},
                                       [&](size_t) { return active->saved_.fchown(fd, owner, group); }));
}

int FaultFake::Flock(int fd, int operation) {
  return static_cast<int>(active->Pass(Op::Flock, fd, nullptr, {.flags = operation},
                                       [&](size_t) { return active->saved_.flock(fd, operation); }));
}

int FaultFake::Ftruncate(int fd, off_t length) {
  return static_cast<int>(active->Pass(Op::Ftruncate, fd, nullptr, {.count = static_cast<size_t>(length)},
                                       [&](size_t) { return active->saved_.ftruncate(fd, length); }));
}

int FaultFake::Chdir(const char* path) {
  return static_cast<int>(
      active->Pass(Op::Chdir, -1, path, {}, [&](size_t) { return active->saved_.chdir(path); }));
}

int FaultFake::Fchdir(int fd) {
  return static_cast<int>(
      active->Pass(Op::Fchdir, fd, nullptr, {}, [&](size_t) { return active->saved_.fchdir(fd); }));
}

}  // namespace popr::testkit
