// A fake of the system-call table Sys: it passes every call through to the
// table it replaced, counts the calls of each operation, can keep a log of
// them, and fails the calls it was armed for. One fake at a time; it puts
// the previous table back when it goes.
//
// A sweep over every call of a flow runs the flow once under a clean fake to
// get Counts(), then once per (operation, index, errno) with that fault
// armed:
//
//   FaultFake fake;
//   Fault fault = Fault::Fail(Op::Write, 3, ENOSPC).OnPath(target);
//   fake.Arm(fault);
//   RunResult run = CaptureFlow(flow);
//   EXPECT_EQ(fake.Triggered(), 1) << Describe(fault);  // "write#3 ENOSPC on ..."
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "fileio/syscalls.h"

namespace popr::testkit {

enum class Op {
  Open, Read, Write, Close, Fstat, Stat, ReadDirectory,
  Fsync, Rename, Mkdir, Unlink, Rmdir, Symlink, Readlink, Lstat, Fchmod, Fchown, Flock, Ftruncate,
  Chdir, Fchdir,
};
inline constexpr Op AllOps[] = {Op::Open,   Op::Read,     Op::Write,  Op::Close,   Op::Fstat,  Op::Stat,
                                Op::ReadDirectory, Op::Fsync, Op::Rename, Op::Mkdir, Op::Unlink, Op::Rmdir,
                                Op::Symlink, Op::Readlink, Op::Lstat, Op::Fchmod, Op::Fchown, Op::Flock,
                                Op::Ftruncate, Op::Chdir, Op::Fchdir};
inline constexpr size_t OpCount = std::size(AllOps);

// "open", "read", "write", "close", "fstat", "stat", "readdir", and the
// others by the name of their system call ("fsync", "rename", ...).
const char* OpName(Op op);
// Whether op names a path (open, stat, rename, mkdir, ...) rather than a
// descriptor.
bool TakesPath(Op op);

// The status a process ends with when a Stop fault ends it.
inline constexpr int StoppedStatus = 86;

// What an armed fault does to the call it hits. The call is not made,
// except a close, which releases the descriptor whatever it reports (as
// Linux does), and a short write, which writes its first bytes.
struct Fault {
  enum class Kind {
    Fail,       // -1 with errno err
    Short,      // a write of only keep bytes
    Break,      // a keyboard break arrives during the call: -1 with EINTR
    Interrupt,  // another signal arrives during the call: -1 with EINTR
    Stop,       // the call is made, and the process ends right after it, as if
                // killed: _exit(StoppedStatus), nothing flushed or closed
  };

  Op op = Op::Open;
  int nth = 1;  // the Nth call that matches, counted from 1 from arming
  Kind kind = Kind::Fail;
  int err = 0;
  size_t keep = 0;
  // Only calls on this path: for the operations that take a path the name
  // itself (either name of a rename), for the others a descriptor that an
  // open of this path gave.
  std::string path;
  int fd = -1;         // only calls on this descriptor, when not -1
  bool later = false;  // every later matching call fails too

  static Fault Fail(Op op, int nth, int err);
  static Fault Short(int nth, size_t keep);
  static Fault Break(Op op, int nth);
  static Fault Interrupt(Op op, int nth);
  static Fault Stop(Op op, int nth);
  Fault OnPath(const std::string& only) const;
  Fault OnFd(int only) const;
  Fault AndLater() const;
};

// "write#3 ENOSPC", "open#1 EMFILE on /tmp/x/popr_1.som", "write#2 short 22",
// "read#1 break", "write#2 interrupt on fd 1", "read#3.. EIO", "rename#2 stop".
std::string Describe(const Fault& fault);
void PrintTo(const Fault& fault, std::ostream* os);

// One call as the fake saw it. fd is the descriptor the call was made on,
// or the one an open gave (-1 for a failed open and for the calls that take
// a path); path is the name the call takes (a rename's first, a link's own),
// or the name a descriptor was opened by; to is a rename's second name or a
// link's target; count is the byte count of a read or write; flags are an
// open's, a rename's or a lock's flags, or the mode of a mkdir or fchmod;
// bytes are what a write took, when the log keeps them; openFlags are the
// flags of the open that gave the descriptor.
struct Call {
  Op op;
  int fd;
  std::string path;
  size_t count;
  long result;
  std::string to = {};
  long flags = 0;
  std::string bytes = {};
  long openFlags = 0;
};

class FaultFake {
 public:
  FaultFake();
  ~FaultFake();
  FaultFake(const FaultFake&) = delete;
  FaultFake& operator=(const FaultFake&) = delete;

  // Adds a fault; its calls are counted from now on.
  void Arm(const Fault& fault);
  // Drops every armed fault.
  void Disarm();
  // How many calls armed faults have hit.
  int Triggered() const { return triggered_; }

  // Calls of op since the fake was made or last reset, faulted ones
  // included. Another thread may read them while the calls go on.
  int Calls(Op op) const { return counts_[static_cast<size_t>(op)]; }
  std::array<int, OpCount> Counts() const;
  // True while a call of op is under way: lets a second thread wait until
  // the run blocks in a read, say.
  bool InCall(Op op) const { return inCall_[static_cast<size_t>(op)] > 0; }

  // Starts (or stops) keeping the log; it is off at first. With bytes, the
  // log keeps what each write took too.
  void KeepLog(bool keep = true, bool bytes = false) {
    keepLog_ = keep;
    keepBytes_ = bytes;
  }
  const std::vector<Call>& Log() const { return log_; }
  // The logged calls of op alone.
  std::vector<Call> Log(Op op) const;

  // Zeroes the counts and empties the log; armed faults stay.
  void Reset();

 private:
  struct Armed {
    Fault fault;
    int seen = 0;
  };
  // The fault this call hits, counting the call for every fault it matches.
  const Fault* Hit(Op op, int fd, const char* path, const char* to);
  // What a call passes besides its descriptor or path.
  struct Details {
    size_t count = 0;
    const char* to = nullptr;
    long flags = 0;
    const void* bytes = nullptr;
  };
  void Note(Op op, int fd, const char* path, const Details& details, long result);
  bool OnPath(const Fault& fault, Op op, int fd, const char* path, const char* to) const;
  template <typename Make>
  long Pass(Op op, int fd, const char* path, const Details& details, Make make);

  static int Open(const char* path, int flags, mode_t mode);
  static ssize_t Read(int fd, void* buffer, size_t count);
  static ssize_t Write(int fd, const void* buffer, size_t count);
  static int Close(int fd);
  static int Fstat(int fd, struct stat* status);
  static int Stat(const char* path, struct stat* status);
  static ssize_t ReadDirectory(int fd, void* buffer, size_t count);
  static int Fsync(int fd);
  static int Rename(const char* from, const char* to, unsigned flags);
  static int Mkdir(const char* path, mode_t mode);
  static int Unlink(const char* path);
  static int Rmdir(const char* path);
  static int Symlink(const char* target, const char* path);
  static ssize_t Readlink(const char* path, char* buffer, size_t size);
  static int Lstat(const char* path, struct stat* status);
  static int Fchmod(int fd, mode_t mode);
  static int Fchown(int fd, uid_t owner, gid_t group);
  static int Flock(int fd, int operation);
  static int Ftruncate(int fd, off_t length);
  static int Chdir(const char* path);
  static int Fchdir(int fd);

  SystemCalls saved_;
  std::vector<Armed> armed_;
  int triggered_ = 0;
  std::array<std::atomic<int>, OpCount> counts_{};
  std::array<std::atomic<int>, OpCount> inCall_{};
  bool keepLog_ = false;
  bool keepBytes_ = false;
  std::vector<Call> log_;
  std::map<int, std::string> opened_;  // descriptor -> the path it was opened by
  std::map<int, long> openFlags_;      // and the flags it was opened with
};

}  // namespace popr::testkit
