// A run of apply or rollback stopped at every step, as if killed: each
// system call of a clean run in turn is the last one the run makes. The
// next run (status) must find the folder TALVIK reads holding exactly the
// old set or exactly the new one, byte for byte as their manifests say, and
// nothing of the switch left.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "popr-update/fixture_test.h"
#include "popr-update/store.h"
#include "tests/support/cases.h"
#include "tests/support/descriptors.h"
#include "tests/support/fault_fake.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace popr::update {
namespace {

using namespace fixture;

struct CrashCase : testkit::Case {
  Layout layout;
  RecordKind format;
  Files (*old)(int);
  Files (*now)(int);
  bool rollback;  // else apply
  bool prunes;    // the run removes a generation beyond keep = 2
};

// The site in dir with its old set in use (kept as 0001) and the new one
// planned (0002); for a rollback, the new one applied. Where the run
// prunes, 0002 is applied and 0003 planned (and applied, for a rollback),
// and the run keeps 2, so that its switch leaves 0001 beyond keep.
Site Prepare(const testkit::TempDir& dir, const CrashCase& c) {
  Site site = MakeSite(dir.Path("talvik"), c.layout, c.format);
  Put(site.folder, c.old(1));
  WillBuild({c.now(2)});
  EXPECT_EQ(Command(site, {"plan"}).status, 1);
  if (c.prunes) {
    EXPECT_EQ(Command(site, {"apply", "--yes"}).status, 0);
    WillBuild({c.now(3)});
    EXPECT_EQ(Command(site, {"plan"}).status, 1);
  }
  if (c.rollback) {
    EXPECT_EQ(Command(site, {"apply", "--yes"}).status, 0);
  }
  if (c.prunes) site.keep = 2;
  return site;
}

std::vector<std::string> Command(const CrashCase& c) {
  return c.rollback ? std::vector<std::string>{"rollback", "--yes"} : std::vector<std::string>{"apply", "--yes"};
}

class Crash : public testing::TestWithParam<CrashCase> {};

TEST_P(Crash, EveryStepLeavesTheOldSetOrTheNew) {
  const CrashCase& c = GetParam();
  testkit::Redirect input(0, "/dev/null", O_RDONLY);
  std::vector<testkit::Call> log;
  {
    testkit::TempDir dir;
    Site site = Prepare(dir, c);
    testkit::FaultFake fake;
    fake.KeepLog();
    testkit::StreamsResult clean = fixture::Command(site, Command(c));
    log = fake.Log();
    ASSERT_EQ(clean.status, 0) << clean.err;
  }
  int whole = 0, old = 0, now = 0;
  std::map<testkit::Op, int> nth;
  for (const testkit::Call& call : log) {
    int k = ++nth[call.op];
    testkit::Fault stop = testkit::Fault::Stop(call.op, k);
    SCOPED_TRACE(testkit::Describe(stop) + (call.path.empty() ? "" : " on " + call.path));
    testkit::TempDir dir;
    Site site = Prepare(dir, c);
    Store store(site);
    State state = store.ReadState();
    Checksums before = ManifestFiles(site, state.current);
    Checksums after = ManifestFiles(site, c.rollback ? state.predecessor : store.PendingPlan()->name);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      testkit::FaultFake fake;
      fake.Arm(stop);
      _exit(RunQuietly(site, Command(c)));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), testkit::StoppedStatus) << "the call was made";

    testkit::StreamsResult next = fixture::Command(site, {"status"});
    EXPECT_EQ(next.status, 0) << next.out << next.err;
    Checksums found = Sums(InUse(site));
    bool isOld = found == before, isNew = found == after;
    EXPECT_TRUE(isOld || isNew) << next.out;
    EXPECT_TRUE(Strays(site).empty()) << Strays(site).front();
    EXPECT_FALSE(testkit::Exists(store.JournalFile()));
    // The state names the set that is there.
    std::string current = store.ReadState().current;
    EXPECT_EQ(ManifestFiles(site, current), found) << current;
    // Every generation left has its manifest.
    testkit::StreamsResult history = fixture::Command(site, {"history"});
    EXPECT_EQ(history.status, 0) << history.err;
    whole += isOld || isNew;
    old += isOld;
    now += isNew;
  }
  EXPECT_EQ(whole, static_cast<int>(log.size()));
  EXPECT_GT(old, 0);
  EXPECT_GT(now, 0);
  testing::Test::RecordProperty("calls", static_cast<int>(log.size()));
  testing::Test::RecordProperty("old", old);
  testing::Test::RecordProperty("new", now);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Crash,
    testing::Values(CrashCase{"TmzFilesApply", Layout::Files, RecordKind::Tmz, TmzSet, TmzSet, false, false},
                    CrashCase{"TmzFilesRollback", Layout::Files, RecordKind::Tmz, TmzSet, TmzSet, true, false},
                    CrashCase{"TznFilesApply", Layout::Files, RecordKind::Tzn, TznSet, TznSet, false, false},
                    CrashCase{"TznFilesRollback", Layout::Files, RecordKind::Tzn, TznSet, TznSet, true, false},
                    CrashCase{"TmzToTznFilesApply", Layout::Files, RecordKind::Tzn, TmzSet, TznSet, false, false},
                    CrashCase{"TmzToTznFilesRollback", Layout::Files, RecordKind::Tzn, TmzSet, TznSet, true, false},
                    CrashCase{"TmzLinkApply", Layout::Link, RecordKind::Tmz, TmzSet, TmzSet, false, false},
                    CrashCase{"TmzLinkRollback", Layout::Link, RecordKind::Tmz, TmzSet, TmzSet, true, false},
                    CrashCase{"TznLinkApply", Layout::Link, RecordKind::Tzn, TznSet, TznSet, false, false},
                    CrashCase{"TznLinkRollback", Layout::Link, RecordKind::Tzn, TznSet, TznSet, true, false},
                    CrashCase{"TmzFilesApplyPrunes", Layout::Files, RecordKind::Tmz, TmzSet, TmzSet, false, true},
                    CrashCase{"TmzLinkRollbackPrunes", Layout::Link, RecordKind::Tmz, TmzSet, TmzSet, true, true}),
    testkit::CaseName());

}  // namespace
}  // namespace popr::update
