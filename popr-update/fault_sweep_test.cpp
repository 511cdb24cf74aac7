// popr-update with every system call of its runs failed in turn: each errno
// of the error table and a few more (a full disk, a read-only folder among
// them), a short write, another signal and a break, on a site whose set is
// in use and a plan pending. Each run must end as the companions' manners
// say, and leave the folder TALVIK reads holding one whole set, the old or
// the new one, which the next run finds with nothing left to resolve.

#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "popr-update/fixture_test.h"
#include "popr-update/store.h"
#include "popr-update/update.h"
#include "tests/support/cases.h"
#include "tests/support/companion_sweep.h"
#include "tests/support/descriptors.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace popr::update {
namespace {

using namespace fixture;

struct SweepCase : testkit::Case {
  Layout layout;
  std::vector<std::string> args;
  bool applied;  // the plan is applied before the run (for rollback)
  int fewest;    // calls the clean run makes at least
};

class UpdateSweep : public testing::TestWithParam<SweepCase> {};

TEST_P(UpdateSweep, EveryFailedCallEndsAsTheMannersSay) {
  const SweepCase& c = GetParam();
  testkit::Redirect input(0, "/dev/null", O_RDONLY);
  // The site as each run finds it: its set (kept as 0001) and a plan
  // (0002), made once and copied back before every run; its site file
  // keeps its tables by hand, which a plan builds its set from.
  testkit::TempDir made, dir;
  Site original = MakeSite(made.Path("talvik"), c.layout);
  Put(original.folder, TmzSet(1));
  WillBuild({TmzSet(2)});
  ASSERT_EQ(Command(original, {"plan"}).status, 1);
  if (c.applied) {
    ASSERT_EQ(Command(original, {"apply", "--yes"}).status, 0);
  }
  made.Write("zones.txt", testkit::ReadFile(POPR_EXAMPLES "/zones_tmz.txt"));
  made.Write("summer.txt", testkit::ReadFile(POPR_EXAMPLES "/summer.txt"));
  made.Write("site.toml", std::string("folder = \"talvik\"\nserial = \"1\"\nzones-table = \"zones.txt\"\n") +
                              "summer-table = \"summer.txt\"\nlayout = \"" +
                              (c.layout == Layout::Files ? "files" : "link") + "\"\n");
  Site site = MakeSite(dir.Path("talvik"), c.layout);
  Store store(site);
  Checksums sets[] = {Sums(TmzSet(1)), Sums(TmzSet(2))};

  std::vector<std::string> args = {"--site", dir.Path("site.toml")};
  args.insert(args.end(), c.args.begin(), c.args.end());
  testkit::CompanionSweep sweep{"popr-update", RunUpdate, args, {}};
  sweep.onlyLooks = c.args[0] == "status" || c.args[0] == "history";
  // The plan's build works in the new generation's folder.
  sweep.folders = {dir.Dir(), "."};
  sweep.prepare = [&] {
    dir.Clear();
    std::filesystem::copy(made.Dir(), dir.Dir(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
  };
  sweep.check = [&](bool strict) -> std::string {
    Checksums found = Sums(InUse(site));
    if (found != sets[0] && found != sets[1]) return "a mixed set in use";
    if (!strict) return "";
    testkit::StreamsResult next = Command(site, {"status"});
    if (next.status != 0) return "the next status: " + std::to_string(next.status) + " " + next.out + next.err;
    if (Sums(InUse(site)) != found) return "the next run changed the set in use";
    if (!Strays(site).empty() || testkit::Exists(store.JournalFile())) return "the switch left something";
    return "";
  };
  testkit::ExpectSweepHolds(sweep, c.fewest);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateSweep,
    testing::Values(SweepCase{"PlanFiles", Layout::Files, {"plan"}, false, 60},
                    SweepCase{"ApplyFiles", Layout::Files, {"apply", "--yes"}, false, 100},
                    SweepCase{"RollbackFiles", Layout::Files, {"rollback", "--yes"}, true, 100},
                    SweepCase{"ApplyLink", Layout::Link, {"apply", "--yes"}, false, 80},
                    SweepCase{"RollbackLink", Layout::Link, {"rollback", "--yes"}, true, 80},
                    SweepCase{"StatusJson", Layout::Files, {"status", "--json"}, false, 20},
                    SweepCase{"History", Layout::Link, {"history"}, true, 20}),
    testkit::CaseName());

}  // namespace
}  // namespace popr::update
