// popr-update's commands on sites in a temporary folder, with sets the tests
// make: a first set, a set found in use, an update, a way back, and what
// each refuses.

#include "popr-update/commands.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "cli/input.h"
#include "popr-update/fixture_test.h"
#include "popr-update/store.h"
#include "tests/support/cases.h"
#include "tests/support/descriptors.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace popr::update {
namespace {

using namespace fixture;

mode_t ModeOf(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// "owner:group" of the file at path.
std::string OwnerOf(const std::string& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return "";
  return std::to_string(status.st_uid) + ":" + std::to_string(status.st_gid);
}

struct LayoutCase : testkit::Case {
  Layout layout;
};

class Commands : public testing::TestWithParam<LayoutCase> {
 protected:
  Commands() : site_(MakeSite(dir_.Path("talvik"), GetParam().layout)), input_(0, "/dev/null", O_RDONLY) {}

  // A plan of files, applied.
  void Update(const Files& files, const std::vector<std::string>& accept = {}) {
    WillBuild({files});
    testkit::StreamsResult plan = Command(site_, {"plan"});
    ASSERT_EQ(plan.status, 1) << plan.err;
    std::vector<std::string> apply = {"apply", "--yes"};
    for (const std::string& item : accept) apply.push_back("--accept=" + item);
    testkit::StreamsResult applied = Command(site_, apply);
    ASSERT_EQ(applied.status, 0) << applied.err;
  }

  void ExpectWhole(const Files& files) {
    EXPECT_EQ(InUse(site_), files);
    EXPECT_TRUE(Strays(site_).empty());
    Store store(site_);
    EXPECT_FALSE(testkit::Exists(store.JournalFile()));
    testkit::StreamsResult status = Command(site_, {"status"});
    EXPECT_EQ(status.status, 0) << status.out << status.err;
    EXPECT_TRUE(Has(status.out, "whole, the same as " + store.ReadState().current));
  }

  testkit::TempDir dir_;
  Site site_;
  testkit::Redirect input_;  // no terminal to answer a question
};

TEST_P(Commands, FirstSetAsksForASecondLookThenGoesInWhole) {
  WillBuild({TmzSet(1), {FirstSet}});
  testkit::StreamsResult plan = Command(site_, {"plan"});
  EXPECT_EQ(plan.status, 1) << plan.err;
  EXPECT_TRUE(Has(plan.out, "plan 0001: 1 difference against no set in use; a second look: first-set"));
  EXPECT_TRUE(Has(plan.out, "Europe/Moscow: from 26.10.2014"));

  testkit::StreamsResult refused = Command(site_, {"apply", "--yes"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_TRUE(Has(refused.err, "asks for a second look (first-set)"));
  EXPECT_TRUE(InUse(site_).empty());

  testkit::StreamsResult unasked = Command(site_, {"apply", "--accept=first-set"});
  EXPECT_EQ(unasked.status, 2);
  EXPECT_TRUE(Has(unasked.err, "give --yes where no one can answer"));
  EXPECT_TRUE(InUse(site_).empty());

  testkit::StreamsResult apply = Command(site_, {"apply", "--yes", "--accept=first-set"});
  EXPECT_EQ(apply.status, 0) << apply.err;
  EXPECT_EQ(apply.out, "plan 0001 is in place in " + site_.folder + ": popr_1.som popr_1.tmz\n");
  ExpectWhole(TmzSet(1));
  if (GetParam().layout == Layout::Files) {
    EXPECT_EQ(ModeOf(site_.folder + "/popr_1.tmz"), 0644u) << "a first set's files";
  } else {
    EXPECT_TRUE(Has(testkit::ReadFile(site_.folder + "/manifest.toml"), "name = '0001'"))
        << "the folder is the generation";
  }
}

// A set put in place by other means is kept first, so that a rollback
// returns to it byte for byte, with its mode.
TEST_P(Commands, SetFoundInUseIsKeptAndComesBack) {
  Put(site_.folder, TmzSet(1), 0640);
  // The zones table the old routine kept beside the set names its zones.
  testkit::WriteFile(site_.folder + "/zones.txt", "TMZ\r\n#1 Europe/Kaliningrad\r\n2\r\n#2 Asia/Kolkata\r\n5.5\r\n");
  // Owned by TALVIK's user and group rather than the operator's, where the
  // test may give the files away.
  const bool givenAway = geteuid() == 0;
  for (const auto& [name, bytes] : TmzSet(1)) {
    if (!givenAway) break;
    ASSERT_EQ(::chown((site_.folder + "/" + name).c_str(), 1, 1), 0);
  }
  WillBuild({TmzSet(2)});
  testkit::StreamsResult plan = Command(site_, {"plan"});
  EXPECT_EQ(plan.status, 1) << plan.err;
  EXPECT_TRUE(Has(plan.err, "(popr_1.som popr_1.tmz) is kept as generation 0001, in use"));
  EXPECT_TRUE(Has(plan.out, "plan 0002: 1 difference against 0001\n"));
  EXPECT_EQ(Command(site_, {"apply", "--yes"}).status, 0);
  ExpectWhole(TmzSet(2));
  if (GetParam().layout == Layout::Files) {
    EXPECT_EQ(ModeOf(site_.folder + "/popr_1.tmz"), 0640u);
    // Only the record files are switched: the table beside them stays.
    EXPECT_EQ(testkit::ReadFile(site_.folder + "/zones.txt"),
              testkit::ReadFile(Store(site_).GenerationPath("0001") + "/zones.txt"));
  }

  testkit::StreamsResult back = Command(site_, {"rollback", "--yes"});
  EXPECT_EQ(back.status, 0) << back.err;
  EXPECT_TRUE(Has(back.out, "generation 0001 is in place in " + site_.folder + " again"));
  ExpectWhole(TmzSet(1));
  EXPECT_EQ(ModeOf(site_.folder + "/popr_1.tmz"), 0640u);
  EXPECT_EQ(ModeOf(site_.folder + "/popr_1.som"), 0640u);
  if (givenAway) {
    EXPECT_EQ(OwnerOf(site_.folder + "/popr_1.tmz"), "1:1");
    EXPECT_EQ(OwnerOf(site_.folder + "/popr_1.som"), "1:1");
  }

  testkit::StreamsResult history = Command(site_, {"history"});
  EXPECT_EQ(history.status, 0);
  EXPECT_TRUE(Has(history.out, "0001  "));
  EXPECT_TRUE(Has(history.out, "adopted  -  tmz  2 zones  kept as found  in use\n"));
  EXPECT_TRUE(Has(history.out, "plan  2099z  tmz  2 zones  1 difference  before\n"));
  EXPECT_EQ(Store(site_).ReadManifest("0001").zones, (std::vector<std::string>{"Europe/Kaliningrad", "Asia/Kolkata"}));
}

// An operator's umask of 077 narrows nothing TALVIK reads: in the link
// layout it reads a generation's folder through the state folder.
TEST_P(Commands, UmaskNarrowsNothingTalvikReads) {
  mode_t was = ::umask(077);
  Update(TmzSet(1), {FirstSet});
  Update(TmzSet(2));
  ::umask(was);
  Store store(site_);
  std::vector<std::string> folders = {store.StateFolder(), store.Generations()};
  for (const std::string& name : store.Names()) folders.push_back(store.GenerationPath(name));
  for (const std::string& folder : folders) {
    EXPECT_EQ(ModeOf(folder), 0755u) << folder;
    std::vector<std::string> names;
    cli::ListDirectory(folder.c_str(), names);
    for (const std::string& name : names) {
      std::string path = folder + "/" + name;
      struct stat status;
      if (::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
        EXPECT_EQ(status.st_mode & 07777, 0644u) << path;
      }
    }
  }
  for (const RecordFileEntry& file : store.ReadManifest("0002").files) {
    EXPECT_EQ(file.mode, 0644u) << file.name;
    EXPECT_EQ(ModeOf(site_.folder + "/" + file.name), 0644u) << file.name;
  }
}

TEST_P(Commands, SameSetAgainKeepsNoPlan) {
  Update(TmzSet(1), {});
  WillBuild({TmzSet(1)});
  testkit::StreamsResult plan = Command(site_, {"plan"});
  EXPECT_EQ(plan.status, 0) << plan.err;
  EXPECT_EQ(plan.out, "nothing would change: the set in use (0001) is the same\n");
  EXPECT_EQ(Store(site_).Names(), std::vector<std::string>{"0001"});
  EXPECT_EQ(Command(site_, {"apply", "--yes"}).status, 2) << "no pending plan";
}

TEST_P(Commands, PlanMadeAgainstAnotherSetIsRefused) {
  Update(TmzSet(1));
  WillBuild({TmzSet(2)});
  ASSERT_EQ(Command(site_, {"plan"}).status, 1);
  Files byHand = TmzSet(3);
  if (GetParam().layout == Layout::Files) {
    testkit::WriteFile(site_.folder + "/popr_1.som", byHand["popr_1.som"]);
  } else {
    // A link to another generation, as another program might leave it.
    ASSERT_EQ(::unlink(site_.folder.c_str()), 0);
    ASSERT_EQ(::symlink("talvik.popr-update/generations/0002", site_.folder.c_str()), 0);
  }
  Files before = InUse(site_);
  testkit::StreamsResult apply = Command(site_, {"apply", "--yes", "0002"});
  EXPECT_EQ(apply.status, 2);
  EXPECT_TRUE(Has(apply.err, "plan 0002 was made against generation 0001, and the files in " + site_.folder +
                                   " are another set now"));
  EXPECT_EQ(InUse(site_), before);
}

// A plan made against a generation that is no longer in use (a rollback
// came after it) is not pending: apply would refuse it.
TEST_P(Commands, PlanOfAnotherGenerationIsNotPending) {
  Update(TmzSet(1), {});
  Update(TmzSet(2));
  WillBuild({TmzSet(3)});
  ASSERT_EQ(Command(site_, {"plan"}).status, 1);
  ASSERT_EQ(Command(site_, {"rollback", "--yes"}).status, 0);
  testkit::StreamsResult status = Command(site_, {"status"});
  EXPECT_TRUE(Has(status.out, "pending plan: none\n"));
  testkit::StreamsResult apply = Command(site_, {"apply", "--yes"});
  EXPECT_EQ(apply.status, 2);
  EXPECT_TRUE(Has(apply.err, "no pending plan"));
  ExpectWhole(TmzSet(1));
}

TEST_P(Commands, PruningSparesTheSetInUseAndTheOneBefore) {
  site_.keep = 2;
  Update(TmzSet(1), {});
  Update(TmzSet(2));
  Update(TmzSet(3));
  EXPECT_EQ(Store(site_).Names(), (std::vector<std::string>{"0002", "0003"}));
  ASSERT_EQ(Command(site_, {"rollback", "--yes"}).status, 0);
  ExpectWhole(TmzSet(2));
  Update(TmzSet(4));
  // 0002 is in use before 0004; 0003, the one rolled back from, goes.
  EXPECT_EQ(Store(site_).Names(), (std::vector<std::string>{"0002", "0004"}));
  ASSERT_EQ(Command(site_, {"rollback", "--yes"}).status, 0);
  ExpectWhole(TmzSet(2));
}

TEST_P(Commands, StatusSaysWhichFilesAreNotTheGenerations) {
  Update(TmzSet(1));
  std::string som = site_.folder + "/popr_1.som";
  testkit::WriteFile(som, TmzSet(2)["popr_1.som"]);
  testkit::StreamsResult status = Command(site_, {"status"});
  EXPECT_EQ(status.status, 1);
  EXPECT_TRUE(Has(status.out, "the files TALVIK reads: not those of 0001: popr_1.som (not the same) popr_1.tmz\n"));
  testkit::StreamsResult rollback = Command(site_, {"rollback", "--yes"});
  EXPECT_EQ(rollback.status, 2) << "no generation before, and files that are not 0001's";
  EXPECT_EQ(InUse(site_)["popr_1.som"], TmzSet(2)["popr_1.som"]);
}

TEST_P(Commands, FailedBuildKeepsNoPlan) {
  NextBuild failing{TmzSet(1)};
  failing.fails = true;
  WillBuild(failing);
  testkit::StreamsResult plan = Command(site_, {"plan"});
  EXPECT_EQ(plan.status, 2);
  EXPECT_EQ(plan.err, "popr-update: zones.txt:3: error: the value 'x' is no number [bad-number]\n");
  EXPECT_TRUE(Store(site_).Names().empty());
  std::vector<std::string> left;
  cli::ListDirectory(Store(site_).Generations().c_str(), left);
  EXPECT_TRUE(left.empty()) << left.front();
}

INSTANTIATE_TEST_SUITE_P(Cases, Commands,
                         testing::Values(LayoutCase{"Files", Layout::Files}, LayoutCase{"Link", Layout::Link}),
                         testkit::CaseName());

// A set found in use is named by the zones table found beside it, but only
// by one that names as many zones as its zone records file holds.
TEST(CommandsAdopted, ZonesAreNamedByATableThatFitsTheRecords) {
  struct Row {
    const char* name;
    Files set;
    const char* table;  // nullptr: none beside the set
    std::vector<std::string> zones;
  } rows[] = {
      {"tmz", TmzSet(1), "TMZ\r\n#1 Europe/Kaliningrad\r\n2\r\n#2 Asia/Kolkata (India)\r\n5.5\r\n",
       {"Europe/Kaliningrad", "Asia/Kolkata"}},
      {"tzn", TznSet(1), "TZN\r\n#1 Europe/Moscow\r\n3\r\n", {"Europe/Moscow"}},
      {"one zone too many", TmzSet(1), "TMZ\r\n#1 A\r\n2\r\n#2 B\r\n3\r\n#3 C\r\n4\r\n", {}},
      {"no table", TmzSet(1), nullptr, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    testkit::TempDir dir;
    testkit::Redirect input(0, "/dev/null", O_RDONLY);
    Site site = MakeSite(dir.Path("talvik"), Layout::Files);
    Put(site.folder, row.set);
    if (row.table != nullptr) testkit::WriteFile(site.folder + "/zones.txt", row.table);
    WillBuild({TmzSet(2)});
    ASSERT_EQ(Command(site, {"plan"}).status, 1);
    EXPECT_EQ(Store(site).ReadManifest("0001").zones, row.zones);
  }
}

// The timer's apply: only where the site lets it, and only a plan that
// asks for no second look; the others wait, said why, with status 0.
TEST(CommandsUnattended, AppliesOnlyWhatTheSiteAndThePlanAllow) {
  struct Row {
    const char* name;
    bool siteAllows;
    std::vector<std::string> secondLook;
    bool applied;
    const char* said;
  } rows[] = {
      {"manual site", false, {}, false, "popr-update: plan 0002 waits for popr-update apply (apply = \"manual\" in "},
      {"second look", true, {Renumbered}, false,
       "popr-update: plan 0002 asks for a second look (renumbered): it waits for popr-update apply\n"},
      {"allowed", true, {}, true, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    testkit::TempDir dir;
    testkit::Redirect input(0, "/dev/null", O_RDONLY);
    Site site = MakeSite(dir.Path("talvik"), Layout::Files);
    site.unattendedApply = row.siteAllows;
    Put(site.folder, TmzSet(1));
    WillBuild({TmzSet(2), row.secondLook});
    ASSERT_EQ(Command(site, {"plan"}).status, 1);
    testkit::StreamsResult apply = Command(site, {"apply", "--unattended"});
    EXPECT_EQ(apply.status, 0) << apply.err;
    EXPECT_EQ(apply.err.substr(0, std::string(row.said).size()), row.said);
    EXPECT_EQ(InUse(site), row.applied ? TmzSet(2) : TmzSet(1));
    EXPECT_EQ(Command(site, {"apply", "--unattended"}).status, 0) << "and again";
  }
}

// A site that changes format: the new set's zone file goes in, the old one
// goes, and a rollback brings it back.
TEST(CommandsFormat, TmzSiteBecomesTznAndBack) {
  testkit::TempDir dir;
  testkit::Redirect input(0, "/dev/null", O_RDONLY);
  Site site = MakeSite(dir.Path("talvik"), Layout::Files);
  Put(site.folder, TmzSet(1));
  WillBuild({TznSet(2)});
  ASSERT_EQ(Command(site, {"plan"}).status, 1);
  ASSERT_EQ(Command(site, {"apply", "--yes"}).status, 0);
  EXPECT_EQ(InUse(site), TznSet(2));
  ASSERT_EQ(Command(site, {"rollback", "--yes"}).status, 0);
  EXPECT_EQ(InUse(site), TmzSet(1));
  EXPECT_TRUE(Strays(site).empty());
}

// The question on a terminal: apply runs on a pseudo-terminal, and what is
// typed there once the question is asked answers it.
struct QuestionCase : testkit::Case {
  const char* typed;
  bool applied;
  int status;
  const char* said;  // after the question and the echo of what was typed
};

class CommandsQuestion : public testing::TestWithParam<QuestionCase> {};

// What the terminal shows until fd has nothing more (the child is gone) or
// until it shows until, within ten seconds.
std::string Screen(int fd, const std::string& until = "") {
  std::string shown;
  char buffer[512];
  while (until.empty() || shown.find(until) == std::string::npos) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 10000) != 1) break;
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    shown.append(buffer, static_cast<size_t>(got));
  }
  return shown;
}

TEST_P(CommandsQuestion, WhatIsTypedAnswersIt) {
  const QuestionCase& c = GetParam();
  testkit::TempDir dir;
  Site site = MakeSite(dir.Path("talvik"), Layout::Files);
  Put(site.folder, TmzSet(1));
  WillBuild({TmzSet(2)});
  {
    testkit::Redirect input(0, "/dev/null", O_RDONLY);
    ASSERT_EQ(Command(site, {"plan"}).status, 1);
  }
  int terminal = -1;
  pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(child, 0);
  if (child == 0) _exit(RunQuietly(site, {"apply"}));
  std::string question = "Put plan 0002 in place in " + site.folder + "? [y/N] ";
  std::string asked = Screen(terminal, question);
  EXPECT_EQ(asked, question);
  ASSERT_EQ(write(terminal, c.typed, std::strlen(c.typed)), static_cast<ssize_t>(std::strlen(c.typed)));
  std::string after = Screen(terminal);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  close(terminal);
  ASSERT_TRUE(WIFEXITED(status)) << after;
  EXPECT_EQ(WEXITSTATUS(status), c.status) << after;
  EXPECT_TRUE(Has(after, c.said));
  EXPECT_EQ(InUse(site), c.applied ? TmzSet(2) : TmzSet(1));
  EXPECT_TRUE(Strays(site).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandsQuestion,
    testing::Values(QuestionCase{"Y", "y\n", true, 0, "plan 0002 is in place in "},
                    QuestionCase{"Yes", "yes\n", true, 0, "plan 0002 is in place in "},
                    QuestionCase{"N", "n\n", false, 0, "plan 0002 is left pending"},
                    QuestionCase{"Empty", "\n", false, 0, "plan 0002 is left pending"},
                    QuestionCase{"AnotherWord", "yep\n", false, 0, "plan 0002 is left pending"},
                    // Ctrl-D on an empty line: the end of the input.
                    QuestionCase{"EndOfInput", "\x04", false, 0, "plan 0002 is left pending"},
                    // Ctrl-C: the terminal sends SIGINT.
                    QuestionCase{"CtrlC", "\x03", false, 130, "popr-update: interrupted"}),
    testkit::CaseName());

// One run at a time: a second is told which process holds the lock, or
// waits for it with --wait.
TEST(CommandsLock, SecondRunSaysWhoHoldsTheLockOrWaits) {
  testkit::TempDir dir;
  testkit::Redirect input(0, "/dev/null", O_RDONLY);
  Site site = MakeSite(dir.Path("talvik"), Layout::Files);
  WillBuild({TmzSet(1)});
  ASSERT_EQ(Command(site, {"plan"}).status, 1);
  int go[2], held[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(held), 0);
  pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    Lock lock(Store(site).LockFile(), 0, [] { return false; });
    char c = 0;
    if (write(held[1], &c, 1) != 1 || read(go[0], &c, 1) != 1) _exit(1);
    usleep(300 * 1000);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(held[0], &c, 1), 1);
  testkit::StreamsResult refused = Command(site, {"apply", "--yes", "--accept=first-set"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err, "popr-update: " + Store(site).LockFile() + ": held by process " + std::to_string(holder) +
                             " (--wait SECONDS waits for it)\n");
  EXPECT_TRUE(InUse(site).empty());
  ASSERT_EQ(write(go[1], &c, 1), 1);
  testkit::StreamsResult waited = Command(site, {"apply", "--yes", "--accept=first-set", "--wait=5"});
  EXPECT_EQ(waited.status, 0) << waited.err;
  EXPECT_EQ(InUse(site), TmzSet(1));
  int status = 0;
  waitpid(holder, &status, 0);
  for (int fd : {go[0], go[1], held[0], held[1]}) close(fd);
}

// The state folder must be on the file system of the folder TALVIK reads,
// where a rename puts a file in place.
TEST(CommandsDevice, StateFolderOnAnotherFileSystemIsRefused) {
  testkit::TempDir dir;
  testkit::Redirect input(0, "/dev/null", O_RDONLY);
  struct stat here, shm;
  if (::stat(dir.Dir().c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev) {
    GTEST_SKIP() << "no second file system (/dev/shm) here";
  }
  char elsewhere[] = "/dev/shm/popr-update-XXXXXX";
  ASSERT_NE(mkdtemp(elsewhere), nullptr);
  for (Layout layout : {Layout::Files, Layout::Link}) {
    SCOPED_TRACE(layout == Layout::Files ? "files" : "link");
    Site site = MakeSite(dir.Path(layout == Layout::Files ? "files" : "link"), layout);
    Put(site.folder, TmzSet(1));
    std::string state = Store(site).StateFolder();
    ASSERT_EQ(::symlink(elsewhere, state.c_str()), 0);
    WillBuild({TmzSet(2)});
    testkit::StreamsResult plan = Command(site, {"plan"});
    EXPECT_EQ(plan.status, 2);
    EXPECT_TRUE(Has(plan.err, state + ": on another file system than "));
    EXPECT_EQ(InUse(site), TmzSet(1));
    ::unlink(state.c_str());
  }
  ::rmdir(elsewhere);
}

}  // namespace
}  // namespace popr::update
