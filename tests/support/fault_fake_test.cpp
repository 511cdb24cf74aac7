// The fault fake itself: what it passes through, what it counts and logs,
// and which call an armed fault hits.

#include "tests/support/fault_fake.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "fileio/syscalls.h"
#include "tests/support/capture.h"
#include "tests/support/temp_dir.h"

namespace popr::testkit {
namespace {

// The fake lives in an inner block so that its destructor has run by the last checks, which
// compare the table with RealSystemCalls and read the file without a fake in place.
TEST(FaultFake, PassesCallsThroughCountsThemAndPutsTheTableBack) {
  TempDir dir;
  std::string path = dir.Path("out");
  {
    FaultFake fake;
    fake.KeepLog();
    int fd = Sys.open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(Sys.write(fd, "abc", 3), 3);
    EXPECT_EQ(Sys.write(fd, "de", 2), 2);
    struct stat status;
    EXPECT_EQ(Sys.fstat(fd, &status), 0);
    EXPECT_EQ(Sys.close(fd), 0);
    EXPECT_EQ(Sys.stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_size, 5);

    // In the order of Op: one open, no read, two writes, one close, one fstat, one stat, no
    // readdir. The elements not listed are zero, so this also checks that no other operation was
    // counted.
    EXPECT_EQ(fake.Counts(), (std::array<int, OpCount>{1, 0, 2, 1, 1, 1, 0}));
    const std::vector<Call>& log = fake.Log();
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[0].op, Op::Open);
    EXPECT_EQ(log[0].fd, fd);
    EXPECT_EQ(log[0].path, path);
    EXPECT_EQ(log[2].op, Op::Write);
    EXPECT_EQ(log[2].fd, fd);
    EXPECT_EQ(log[2].path, path) << "the name the descriptor was opened by";
    EXPECT_EQ(log[2].count, 2u);
    EXPECT_EQ(log[5].op, Op::Stat);
    EXPECT_EQ(log[5].fd, -1);
    fake.Reset();
    EXPECT_EQ(fake.Calls(Op::Write), 0);
    EXPECT_TRUE(fake.Log().empty());
  }
  EXPECT_EQ(dir.Read("out"), "abcde");
  EXPECT_EQ(Sys.open, RealSystemCalls.open);
  EXPECT_EQ(Sys.write, RealSystemCalls.write);
  EXPECT_EQ(Sys.close, RealSystemCalls.close);
}

// Writes to other do not count towards the fault. On target, "1" is match 1 and passes, "2" is
// match 2 and fails without reaching the file, and "3" is match 3 and passes, which leaves "13".
TEST(FaultFake, HitsTheNthCallOnItsPathOnly) {
  TempDir dir;
  std::string target = dir.Path("target");
  std::string other = dir.Path("other");
  FaultFake fake;
  fake.Arm(Fault::Fail(Op::Write, 2, ENOSPC).OnPath(target));
  int t = Sys.open(target.c_str(), O_WRONLY | O_CREAT, 0644);
  int o = Sys.open(other.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(t, 0);
  ASSERT_GE(o, 0);
  EXPECT_EQ(Sys.write(o, "x", 1), 1);
  EXPECT_EQ(Sys.write(t, "1", 1), 1);
  EXPECT_EQ(Sys.write(o, "y", 1), 1);
  // Cleared first, so that ENOSPC can only come from the failed call.
  errno = 0;
  EXPECT_EQ(Sys.write(t, "2", 1), -1);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(Sys.write(t, "3", 1), 1) << "the fault hits once";
  Sys.close(t);
  Sys.close(o);
  EXPECT_EQ(fake.Triggered(), 1);
  EXPECT_EQ(dir.Read("target"), "13");
  EXPECT_EQ(dir.Read("other"), "xy");
}

TEST(FaultFake, OpenByPathDescriptorAndLaterCalls) {
  TempDir dir;
  std::string target = dir.Write("target", "abcdef");
  FaultFake fake;
  // This is the second open of the test but the first on its path, so nth is 1.
  fake.Arm(Fault::Fail(Op::Open, 1, EMFILE).OnPath(dir.Path("missing")));
  fake.Arm(Fault::Fail(Op::Read, 1, EIO).OnFd(0));  // never: the reads are on another
  // The descriptor matches through the name its open recorded. Read 1 passes, reads 2 and 3 fail;
  // with the failed open that makes three triggered calls.
  fake.Arm(Fault::Fail(Op::Read, 2, EIO).OnPath(target).AndLater());
  int fd = Sys.open(target.c_str(), O_RDONLY, 0);
  ASSERT_GE(fd, 0) << "another path";
  errno = 0;
  EXPECT_EQ(Sys.open(dir.Path("missing").c_str(), O_RDONLY, 0), -1);
  EXPECT_EQ(errno, EMFILE) << "not ENOENT: the call was not made";
  char buffer[2];
  EXPECT_EQ(Sys.read(fd, buffer, 2), 2);
  EXPECT_EQ(Sys.read(fd, buffer, 2), -1);
  EXPECT_EQ(Sys.read(fd, buffer, 2), -1) << "and every later one";
  Sys.close(fd);
  EXPECT_EQ(fake.Triggered(), 3);
}

// The first write has 4 bytes and keep is 2, so "ab" lands and 2 is returned. Nothing retries at
// this level, so "cd" is lost, and the next write passes whole.
TEST(FaultFake, ShortWriteWritesItsFirstBytes) {
  TempDir dir;
  std::string path = dir.Path("out");
  FaultFake fake;
  fake.Arm(Fault::Short(1, 2));
  int fd = Sys.open(path.c_str(), O_WRONLY | O_CREAT, 0644);
  EXPECT_EQ(Sys.write(fd, "abcd", 4), 2);
  EXPECT_EQ(Sys.write(fd, "ef", 2), 2);
  Sys.close(fd);
  EXPECT_EQ(dir.Read("out"), "abef");
}

TEST(FaultFake, CloseReleasesTheDescriptorWhateverItReports) {
  TempDir dir;
  std::string path = dir.Write("in", "x");
  FaultFake fake;
  fake.Arm(Fault::Fail(Op::Close, 1, EIO));
  int fd = Sys.open(path.c_str(), O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  errno = 0;
  EXPECT_EQ(Sys.close(fd), -1);
  EXPECT_EQ(errno, EIO);
  // Asks the kernel directly, not through the table: the descriptor is no longer open although the
  // close reported EIO.
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);
}

// Through the Os wrappers in a run: another signal's EINTR is retried, a
// break's ends the run with 255.
TEST(FaultFake, InterruptIsRetriedAndBreakEndsTheRun) {
  TempDir dir;
  std::string path = dir.Path("out");
  // Each pass builds its own fake, since two cannot coexist and the count towards nth has to start
  // anew. O_TRUNC clears the "abc" the interrupt pass leaves, so the empty file after the break is
  // that pass's own result.
  for (bool withBreak : {false, true}) {
    SCOPED_TRACE(withBreak ? "break" : "interrupt");
    FaultFake fake;
    fake.Arm(withBreak ? Fault::Break(Op::Write, 1).OnPath(path)
                       : Fault::Interrupt(Op::Write, 1).OnPath(path));
    // A value no write returns: it survives only if OsWrite never comes back to the assignment, as
    // the break case expects.
    ssize_t written = -2;
    int exitCode = RunFlow([&] {
      int fd = OsOpen(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      written = OsWrite(fd, "abc", 3);
      OsClose(fd);
    });
    EXPECT_EQ(fake.Triggered(), 1);
    EXPECT_EQ(exitCode, withBreak ? 255 : 0);
    // The interrupted write and its retry make two calls; the fault has nth 1, so the retry
    // passes.
    EXPECT_EQ(fake.Calls(Op::Write), withBreak ? 1 : 2);
    EXPECT_EQ(written, withBreak ? -2 : 3);
    EXPECT_EQ(dir.Read("out"), withBreak ? "" : "abc");
  }
}

// The calls that put files in place: passed through, counted, logged with
// both names of a rename, a link's target, a mode, and a write's bytes when
// asked; a fault on either name of a rename hits it.
TEST(FaultFake, CallsThatPutFilesInPlace) {
  TempDir dir;
  std::string folder = dir.Path("folder"), file = dir.Path("folder/a"), moved = dir.Path("folder/b");
  std::string link = dir.Path("link");
  FaultFake fake;
  fake.KeepLog(true, true);
  ASSERT_EQ(Sys.mkdir(folder.c_str(), 0750), 0);
  int fd = Sys.open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(Sys.write(fd, "abc", 3), 3);
  EXPECT_EQ(Sys.ftruncate(fd, 2), 0);
  EXPECT_EQ(Sys.fchmod(fd, 0640), 0);
  // Giving the file to its present owner needs no privilege.
  EXPECT_EQ(Sys.fchown(fd, getuid(), getgid()), 0);
  EXPECT_EQ(Sys.flock(fd, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(Sys.fsync(fd), 0);
  EXPECT_EQ(Sys.close(fd), 0);
  EXPECT_EQ(Sys.rename(file.c_str(), moved.c_str(), RENAME_NOREPLACE), 0);
  EXPECT_EQ(Sys.symlink("folder/b", link.c_str()), 0);
  // Zeroed because readlink adds no terminator, and EXPECT_STREQ needs one.
  char target[32] = {};
  EXPECT_EQ(Sys.readlink(link.c_str(), target, sizeof target), 8);
  EXPECT_STREQ(target, "folder/b");
  struct stat status;
  EXPECT_EQ(Sys.lstat(link.c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  EXPECT_EQ(Sys.unlink(link.c_str()), 0);
  // The file has to go before its folder, since rmdir refuses a directory that is not empty.
  EXPECT_EQ(Sys.unlink(moved.c_str()), 0);
  EXPECT_EQ(Sys.rmdir(folder.c_str()), 0);
  EXPECT_FALSE(dir.Exists("folder"));
  // The working directory belongs to the whole process, so the test returns through the descriptor
  // here; otherwise later tests would run inside the temporary directory.
  std::string before = std::filesystem::current_path();
  int here = Sys.open(".", O_PATH | O_DIRECTORY, 0);
  ASSERT_GE(here, 0);
  ASSERT_EQ(Sys.chdir(dir.Dir().c_str()), 0);
  EXPECT_EQ(std::filesystem::current_path(), dir.Dir());
  EXPECT_EQ(Sys.fchdir(here), 0);
  EXPECT_EQ(std::filesystem::current_path(), before);
  EXPECT_EQ(Sys.close(here), 0);

  for (Op op : {Op::Fsync, Op::Rename, Op::Mkdir, Op::Rmdir, Op::Symlink, Op::Readlink, Op::Lstat, Op::Fchmod,
                Op::Fchown, Op::Flock, Op::Ftruncate, Op::Chdir, Op::Fchdir}) {
    EXPECT_EQ(fake.Calls(op), 1) << OpName(op);
  }
  EXPECT_EQ(fake.Calls(Op::Unlink), 2);
  std::vector<Call> renames = fake.Log(Op::Rename);
  ASSERT_EQ(renames.size(), 1u);
  EXPECT_EQ(renames[0].path, file);
  EXPECT_EQ(renames[0].to, moved);
  EXPECT_EQ(renames[0].flags, RENAME_NOREPLACE);
  EXPECT_EQ(fake.Log(Op::Symlink)[0].to, "folder/b");
  EXPECT_EQ(fake.Log(Op::Symlink)[0].path, link);
  EXPECT_EQ(fake.Log(Op::Mkdir)[0].flags, 0750);
  EXPECT_EQ(fake.Log(Op::Fchmod)[0].flags, 0640);
  EXPECT_EQ(fake.Log(Op::Fsync)[0].path, file) << "the name the descriptor was opened by";
  EXPECT_EQ(fake.Log(Op::Write)[0].bytes, "abc");
  EXPECT_EQ(fake.Log(Op::Lstat)[0].fd, -1);
  EXPECT_EQ(fake.Log(Op::Chdir)[0].path, dir.Dir());
  EXPECT_EQ(fake.Log(Op::Fchdir)[0].path, ".");

  // Armed only now, so the earlier rename does not count and the next one is match 1. Neither name
  // exists, and a real call would give ENOENT.
  fake.Arm(Fault::Fail(Op::Rename, 1, EXDEV).OnPath(dir.Path("to")));
  errno = 0;
  EXPECT_EQ(Sys.rename(dir.Path("from").c_str(), dir.Path("to").c_str(), 0), -1);
  EXPECT_EQ(errno, EXDEV) << "the fault on the second name hit, not the missing first";
  EXPECT_EQ(fake.Triggered(), 1);
}

// A stop makes the call, then ends the process at once: what the call did
// is there, nothing after it.
TEST(FaultFake, StopEndsTheProcessRightAfterTheCall) {
  TempDir dir;
  std::string from = dir.Write("from", "x"), to = dir.Path("to");
  // The stop ends the whole process, so it runs in a child, and the parent reads the outcome from
  // the exit status and the files.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FaultFake fake;
    fake.Arm(Fault::Stop(Op::Rename, 1));
    Sys.rename(from.c_str(), to.c_str(), 0);
    // Reached only if the stop fails to end the child; then "to" would be gone and the status 0,
    // and the parent's checks would fail.
    Sys.unlink(to.c_str());
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), StoppedStatus);
  EXPECT_FALSE(dir.Exists("from"));
  EXPECT_EQ(dir.Read("to"), "x");
}

TEST(FaultFake, DescribesAFaultForATestName) {
  EXPECT_EQ(Describe(Fault::Fail(Op::Write, 3, ENOSPC)), "write#3 ENOSPC");
  EXPECT_EQ(Describe(Fault::Fail(Op::Open, 1, EMFILE).OnPath("/x/popr_1.som")),
            "open#1 EMFILE on /x/popr_1.som");
  EXPECT_EQ(Describe(Fault::Short(2, 22)), "write#2 short 22");
  EXPECT_EQ(Describe(Fault::Fail(Op::Read, 3, EIO).AndLater()), "read#3.. EIO");
  EXPECT_EQ(Describe(Fault::Break(Op::Close, 1)), "close#1 break");
  EXPECT_EQ(Describe(Fault::Interrupt(Op::Write, 2).OnFd(1)), "write#2 interrupt on fd 1");
  // GoogleTest finds PrintTo through the namespace of Fault, so its own messages show the same
  // text as Describe.
  EXPECT_EQ(testing::PrintToString(Fault::Fail(Op::Stat, 4, ENOENT)), "stat#4 ENOENT");
  EXPECT_EQ(Describe(Fault::Stop(Op::Rename, 2)), "rename#2 stop");
  // Catches an operation added to AllOps without a name in OpName.
  for (Op op : AllOps) EXPECT_STRNE(OpName(op), "?");
}

}  // namespace
}  // namespace popr::testkit
