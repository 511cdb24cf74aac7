// popr-update where the kernel refuses, not the seam: a folder mounted
// read-only, an operator who may only read the state folder, a folder that
// is a mount point, and a file system that is full at each of a run's writes
// in turn. The mounts are made in a mount namespace of the test's own, so
// that they end with its process; where mounting is not allowed, the test
// is skipped.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "cli/input.h"
#include "popr-update/fixture_test.h"
#include "popr-update/manifest.h"
#include "popr-update/store.h"
#include "tests/support/cases.h"
#include "tests/support/descriptors.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace popr::update {
namespace {

using namespace fixture;

// A mount at target for as long as the object lives, in a mount namespace
// of the process's own; Made() is false (with why) where that is not
// allowed.
class Mount {
 public:
  // source over target: a tmpfs of options, or with bind a read-only bind
  // mount of target over itself.
  Mount(const std::string& target, const char* tmpfsOptions) : target_(target) {
    if (!Private()) return;
    bool bind = tmpfsOptions == nullptr;
    if (bind) {
      made_ = ::mount(target.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
              ::mount(nullptr, target.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    } else {
      made_ = ::mount("popr-test", target.c_str(), "tmpfs", 0, tmpfsOptions) == 0;
    }
    if (!made_) why_ = std::string("mount: ") + std::strerror(errno);
  }
  ~Mount() {
    if (made_) ::umount2(target_.c_str(), MNT_DETACH);
  }
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;

  bool Made() const { return made_; }
  const std::string& Why() const { return why_; }

 private:
  // Made once for the process; why it could not be, or empty.
  bool Private() {
    static const std::string refused = [] {
      if (::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0) {
        return std::string();
      }
      return std::string("a mount namespace of its own: ") + std::strerror(errno);
    }();
    why_ = refused;
    return refused.empty();
  }

  std::string target_;
  bool made_ = false;
  std::string why_;
};

struct MediaCase : testkit::Case {
  Layout layout;
  bool interrupted;  // a switch that a stopped run left, with its journal
};

class ReadOnly : public testing::TestWithParam<MediaCase> {};

// Status and history read a site on a read-only medium: under a shared
// lock, telling of a switch they cannot finish; the commands that would
// change it say why they cannot, and change nothing.
TEST_P(ReadOnly, LooksAndChangesNothing) {
  const MediaCase& c = GetParam();
  testkit::TempDir dir;
  testkit::Redirect input(0, "/dev/null", O_RDONLY);
  std::string medium = dir.MakeDir("medium");
  Site site = MakeSite(medium + "/talvik", c.layout);
  Put(site.folder, TmzSet(1));
  WillBuild({TmzSet(2)});
  ASSERT_EQ(Command(site, {"plan"}).status, 1);
  Store store(site);
  if (c.interrupted) {
    testkit::WriteFile(store.JournalFile(), ToToml(Journal{"0001", "0002", c.layout == Layout::Files ? "files" : "link",
                                                           {}, {}, false}));
  }
  Mount readOnly(medium, nullptr);
  if (!readOnly.Made()) GTEST_SKIP() << readOnly.Why();

  testkit::StreamsResult status = Command(site, {"status"});
  EXPECT_EQ(status.status, c.interrupted ? 1 : 0) << status.err;
  EXPECT_TRUE(Has(status.out, "the files TALVIK reads: whole, the same as 0001:"));
  EXPECT_TRUE(Has(status.out, "pending plan: 0002,"));
  if (c.interrupted) {
    EXPECT_TRUE(Has(status.out, "interrupted switch: from 0001 to 0002, not finished: " + store.StateFolder() +
                                    " cannot be written here\n"));
    EXPECT_EQ(status.err, "popr-update: a switch from 0001 to 0002 was interrupted, and " + store.StateFolder() +
                              " cannot be written here: a run of popr-update that can write it finishes the switch\n");
  } else {
    EXPECT_EQ(status.err, "");
  }
  testkit::StreamsResult json = Command(site, {"status", "--json"});
  EXPECT_TRUE(Has(json.out, "\"whole\" : true"));
  EXPECT_EQ(Has(json.out, "\"unfinished\""), c.interrupted);
  testkit::StreamsResult history = Command(site, {"history"});
  EXPECT_EQ(history.status, 0) << history.err;
  EXPECT_TRUE(Has(history.out, "0002  "));

  for (std::vector<std::string> args : {std::vector<std::string>{"plan"}, {"apply", "--yes"}, {"rollback", "--yes"}}) {
    SCOPED_TRACE(args[0]);
    testkit::StreamsResult refused = Command(site, args);
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(Has(refused.err, medium + "/"));
    EXPECT_TRUE(Has(refused.err, ": Read-only file system\n"));
  }
  EXPECT_EQ(InUse(site), TmzSet(1));
  EXPECT_EQ(testkit::Exists(store.JournalFile()), c.interrupted);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadOnly,
                         testing::Values(MediaCase{"Files", Layout::Files, false},
                                         MediaCase{"Link", Layout::Link, false},
                                         MediaCase{"FilesInterrupted", Layout::Files, true},
                                         MediaCase{"LinkInterrupted", Layout::Link, true}),
                         testkit::CaseName());

// An operator who may read the state folder but not write it (not root)
// sees the status as root does.
TEST(ReadOnlyOperator, StatusAsRootSeesIt) {
  if (geteuid() != 0) GTEST_SKIP() << "root gives the test's files away to another user";
  testkit::TempDir dir;
  testkit::Redirect input(0, "/dev/null", O_RDONLY);
  ASSERT_EQ(::chmod(dir.Dir().c_str(), 0755), 0);
  Site site = MakeSite(dir.Path("talvik"), Layout::Files);
  Put(site.folder, TmzSet(1));
  WillBuild({TmzSet(2)});
  ASSERT_EQ(Command(site, {"plan"}).status, 1);
  testkit::StreamsResult asRoot = Command(site, {"status"});
  ASSERT_EQ(asRoot.status, 0) << asRoot.err;

  std::string out = dir.Path("out"), err = dir.Path("err");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
    _exit(RunQuietly(site, {"status"}));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << testkit::ReadFile(err);
  EXPECT_EQ(testkit::ReadFile(out), asRoot.out);
  EXPECT_EQ(testkit::ReadFile(err), "");
}

// The link layout cannot put a link in the place of a folder that is a
// mount point: the plan refuses it before it makes anything, and the files
// layout, which switches the files inside it, serves the same folder.
TEST(MountPoint, IsRefusedByTheLinkLayoutAndServedByTheFilesLayout) {
  testkit::TempDir dir;
  testkit::Redirect input(0, "/dev/null", O_RDONLY);
  std::string folder = dir.MakeDir("talvik");
  Mount tmpfs(folder, "size=1m");
  if (!tmpfs.Made()) GTEST_SKIP() << tmpfs.Why();
  Put(folder, TmzSet(1));
  WillBuild({TmzSet(2)});
  Site link = MakeSite(folder, Layout::Link);
  testkit::StreamsResult refused = Command(link, {"plan"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err, "popr-update: " + folder + ": a mount point, which the link layout cannot replace by a " +
                             "link to a generation: layout = \"files\" puts each file in place inside it\n");
  EXPECT_FALSE(testkit::Exists(Store(link).StateFolder()));
  EXPECT_EQ(InUse(link), TmzSet(1));

  Site files = MakeSite(folder, Layout::Files);
  ASSERT_EQ(Command(files, {"plan"}).status, 1);
  EXPECT_EQ(Command(files, {"apply", "--yes"}).status, 0);
  EXPECT_EQ(InUse(files), TmzSet(2));
}

// A file system full at each of a run's writes in turn: a tmpfs that a
// ballast file leaves with room for K pages, for K from none up to what the
// run needs. A run that finds no room ends with 2, says so of a path on it,
// and leaves the set in use whole; with room again, the next run finds
// nothing to resolve and every generation whole.
struct FullCase : testkit::Case {
  Layout layout;
  const char* command;  // plan, or apply of a plan made with room
  int fewest;           // the pages the run takes before it is done, at least
};

class FullDisk : public testing::TestWithParam<FullCase> {};

// Fills the file system of path but for room pages of 4 KiB; false when
// it cannot.
bool FillBut(const std::string& path, off_t room) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return false;
  std::string block(4096, 'x');
  off_t size = 0;
  while (write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size())) size += 4096;
  bool filled = errno == ENOSPC && size >= room * 4096 && ftruncate(fd, size - room * 4096) == 0;
  close(fd);
  return filled;
}

TEST_P(FullDisk, EveryWriteThatFindsNoRoomChangesNothing) {
  const FullCase& c = GetParam();
  testkit::TempDir dir;
  testkit::Redirect input(0, "/dev/null", O_RDONLY);
  std::string disk = dir.MakeDir("disk");
  bool apply = std::string(c.command) == "apply";
  int full = 0;
  bool done = false;
  for (off_t room = 0; room < 64 && !done; ++room) {
    SCOPED_TRACE("room for " + std::to_string(room) + " pages");
    Mount tmpfs(disk, "size=2m");
    if (!tmpfs.Made()) GTEST_SKIP() << tmpfs.Why();
    Site site = MakeSite(disk + "/talvik", c.layout);
    Put(site.folder, TmzSet(1));
    WillBuild({TmzSet(2)});
    if (apply) {
      ASSERT_EQ(Command(site, {"plan"}).status, 1);
    }
    ASSERT_TRUE(FillBut(disk + "/ballast", room));

    testkit::StreamsResult run = Command(site, {c.command, "--yes"});
    // What the run leaves, before another run tidies up.
    EXPECT_TRUE(Strays(site).empty());
    EXPECT_FALSE(testkit::Exists(Store(site).JournalFile()));
    std::vector<std::string> generations;
    cli::ListDirectory(Store(site).Generations().c_str(), generations);
    for (const std::string& name : generations) EXPECT_EQ(name.find('.'), std::string::npos) << name;
    if (run.status == 2) {
      ++full;
      EXPECT_TRUE(Has(run.err, "popr-update: " + disk + "/"));
      EXPECT_TRUE(Has(run.err, ": No space left on device"));
      EXPECT_EQ(InUse(site), TmzSet(1));
    } else {
      EXPECT_EQ(run.status, apply ? 0 : 1) << run.err;
      EXPECT_EQ(InUse(site), apply ? TmzSet(2) : TmzSet(1));
      done = true;
    }
    ASSERT_EQ(::unlink((disk + "/ballast").c_str()), 0);
    testkit::StreamsResult status = Command(site, {"status"});
    // 1 where a plan found no room to keep the set it found in use.
    EXPECT_EQ(status.status, Store(site).ReadState().current.empty() ? 1 : 0) << status.out << status.err;
    EXPECT_TRUE(Strays(site).empty());
    EXPECT_FALSE(testkit::Exists(Store(site).JournalFile()));
    EXPECT_EQ(Command(site, {"history"}).status, 0);
  }
  EXPECT_TRUE(done) << "no room was enough";
  // The run failed at as many points as it takes pages.
  EXPECT_GE(full, c.fewest);
  testing::Test::RecordProperty("full", full);
}

INSTANTIATE_TEST_SUITE_P(Cases, FullDisk,
                         testing::Values(FullCase{"PlanFiles", Layout::Files, "plan", 8},
                                         FullCase{"PlanLink", Layout::Link, "plan", 8},
                                         FullCase{"ApplyFiles", Layout::Files, "apply", 3},
                                         FullCase{"ApplyLink", Layout::Link, "apply", 2}),
                         testkit::CaseName());

}  // namespace
}  // namespace popr::update
