// Two runs of apply on one folder at once, as processes started together,
// each with another plan made against the same set: one plan goes in whole,
// the other is refused, and every generation is still there.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "popr-update/fixture_test.h"
#include "popr-update/store.h"
#include "tests/support/descriptors.h"
#include "tests/support/temp_dir.h"

namespace popr::update {
namespace {

using namespace fixture;

// Forks a run of apply PLAN that starts when a byte comes on go.
pid_t StartApply(const Site& site, const std::string& plan, int wait, int go) {
  pid_t child = fork();
  if (child != 0) return child;
  int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  dup2(null, 2);
  char c;
  if (read(go, &c, 1) != 1) _exit(99);
  _exit(RunQuietly(site, {"apply", "--yes", plan, "--wait=" + std::to_string(wait)}));
}

TEST(Race, TwoAppliesAtOnceLeaveOneWholeSetAndEveryGeneration) {
  testkit::Redirect input(0, "/dev/null", O_RDONLY);
  constexpr int Rounds = 40;
  int firstWon = 0;
  for (int round = 0; round < Rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    testkit::TempDir dir;
    Site site = MakeSite(dir.Path("talvik"), round % 4 < 2 ? Layout::Files : Layout::Link);
    Put(site.folder, TmzSet(1));
    WillBuild({TmzSet(2)});
    ASSERT_EQ(Command(site, {"plan"}).status, 1);
    WillBuild({TmzSet(3)});
    ASSERT_EQ(Command(site, {"plan"}).status, 1);
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    int wait = round % 2 == 0 ? 0 : 10;
    pid_t a = StartApply(site, "0002", wait, go[0]);
    pid_t b = StartApply(site, "0003", wait, go[0]);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    ASSERT_EQ(write(go[1], "ab", 2), 2);
    int statusA = 0, statusB = 0;
    waitpid(a, &statusA, 0);
    waitpid(b, &statusB, 0);
    close(go[0]);
    close(go[1]);
    ASSERT_TRUE(WIFEXITED(statusA) && WIFEXITED(statusB));
    int won = WEXITSTATUS(statusA) == 0 ? 0 : WEXITSTATUS(statusB) == 0 ? 1 : -1;
    ASSERT_NE(won, -1) << "neither went in: " << WEXITSTATUS(statusA) << " " << WEXITSTATUS(statusB);
    EXPECT_EQ(WEXITSTATUS(won == 0 ? statusB : statusA), 2) << "the other is refused";
    firstWon += won == 0;
    std::string winner = won == 0 ? "0002" : "0003";
    Store store(site);
    EXPECT_EQ(Sums(InUse(site)), ManifestFiles(site, winner));
    EXPECT_EQ(store.ReadState().current, winner);
    EXPECT_EQ(store.ReadState().predecessor, "0001");
    EXPECT_EQ(store.Names(), (std::vector<std::string>{"0001", "0002", "0003"}));
    EXPECT_TRUE(Strays(site).empty());
    EXPECT_EQ(Command(site, {"status"}).status, 0);
  }
  testing::Test::RecordProperty("rounds", Rounds);
  testing::Test::RecordProperty("first-won", firstWon);
}

}  // namespace
}  // namespace popr::update
