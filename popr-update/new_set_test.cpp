// A new set built in a folder of its own, on a time zone database of the
// tests' own (tests/tzdb/popr-test.zi compiled with zic, its version line
// made "2024b"), or from hand-kept tables: the tables, what the check
// found, the records (as the popr program writes them from the same
// tables), the review against a set in use and what deserves a second
// look; and every system call of a build failed in turn.

#include "popr-update/new_set.h"

#include <fcntl.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fileio/syscalls.h"
#include "tests/support/cases.h"
#include "tests/support/databases.h"
#include "tests/support/fault_fake.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace popr::update {
namespace {

using testkit::CaseName;
using testkit::TempDir;

// The tests' database with a version of the database's form, compiled
// once for the process.
const std::string& DatabaseDir() {
  static const TempDir dir;
  static const std::string database = [] {
    std::string source = testkit::TestSource();
    const std::string version = "# version popr-test\n";
    if (source.compare(0, version.size(), version) != 0) throw std::runtime_error("no version line in the source");
    testkit::MakeDatabase(dir.Path("db"), source.replace(0, version.size(), "# version 2024b\n"));
    return dir.Path("db");
  }();
  return database;
}

// Hand-kept tables, CR LF as popr reads them.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}
const std::string HandZones = Lines({"TMZ", "#1 Alpha", "3", "#2 Beta", "4", "01.04.1981", "5"});
const std::string HandSummer =
    Lines({"2010", "1", "28.03.2010 02:00 LASTSUNDAY", "31.10.2010 03:00 LASTSUNDAY"});

struct Build {
  bool ok = false;
  BuiltSet built;
  std::vector<std::string> trouble;
  std::map<std::string, std::string> files;  // of the folder, by name
};

// BuildSet into a new folder "new" of dir, as the program calls it: with its
// signals installed.
Build BuildIn(const TempDir& dir, const Site& site, const SetInUse& inUse = {}, const std::string& name = "new") {
  std::string folder = dir.MakeDir(name);
  Build build;
  InstallProgramSignals();
  build.ok = BuildSet(site, inUse, folder, build.built, build.trouble);
  RestoreProgramSignals();
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    build.files[entry.path().filename()] = testkit::ReadFile(entry.path());
  }
  return build;
}

// A site of serial 7 in dir: zones and a summer zone from the tests'
// database, or hand-kept tables when the names are empty.
Site SiteIn(const TempDir& dir, std::vector<std::string> zones, std::string summerZone = "") {
  Site site;
  site.file = dir.Path("site.toml");
  site.folder = dir.Path("talvik");
  site.serial = "7";
  site.tzdir = DatabaseDir();
  site.zones = std::move(zones);
  if (site.zones.empty()) site.zonesTable = dir.Write("hand-zones.txt", HandZones);
  site.summerZone = std::move(summerZone);
  if (site.summerZone.empty()) site.summerTable = dir.Write("hand-summer.txt", HandSummer);
  return site;
}

// A set in use, compiled by the popr program from the tables given, in the
// folder name of dir; with its zones table for the names, or without.
SetInUse InUse(const TempDir& dir, const std::string& zones, const std::string& summer, bool names = true,
               const std::string& name = "inuse") {
  std::string folder = dir.MakeDir(name);
  dir.Write(name + "/zones.txt", zones);
  dir.Write(name + "/summer.txt", summer);
  testkit::RunResult popr = testkit::RunProcess(POPR_BINARY, {"7", "zones.txt", "summer.txt"}, folder);
  if (popr.exitCode != 0) throw std::runtime_error("popr failed on the set in use: " + popr.console);
  return SetInUse{folder, names ? folder + "/zones.txt" : "", ""};
}

// What the popr program writes from the tables of a build.
std::map<std::string, std::string> PoprRecords(const Build& build) {
  TempDir ws;
  ws.Write("zones.txt", build.files.at(ZonesTableFile));
  ws.Write("summer.txt", build.files.at(SummerTableFile));
  testkit::RunResult popr = testkit::RunProcess(POPR_BINARY, {"7", "zones.txt", "summer.txt"}, ws.Dir());
  EXPECT_EQ(popr.exitCode, 0) << popr.console;
  std::map<std::string, std::string> records;
  for (const auto& [name, bytes] : ws.Files()) {
    if (name.rfind("popr_", 0) == 0) records[name] = bytes;
  }
  return records;
}

std::map<std::string, std::string> RecordsOf(const Build& build) {
  std::map<std::string, std::string> records;
  for (const auto& [name, bytes] : build.files) {
    if (name.rfind("popr_", 0) == 0) records[name] = bytes;
  }
  return records;
}

std::vector<std::string> Names(const std::map<std::string, std::string>& files) {
  std::vector<std::string> names;
  for (const auto& entry : files) names.push_back(entry.first);
  return names;
}

const std::vector<std::string> AllFiles = {"popr_7.som", "popr_7.tmz", "review.html", "review.txt", "summer.txt",
                                           "zones.txt"};

TEST(NewSet, OfATmzSiteFromTheDatabaseIsTheFirst) {
  TempDir dir;
  Build build = BuildIn(dir, SiteIn(dir, {"Popr/Shift", "Popr/Half"}, "Popr/North"));
  ASSERT_TRUE(build.ok) << testing::PrintToString(build.trouble);
  EXPECT_EQ(Names(build.files), AllFiles);
  EXPECT_EQ(build.built.database, "2024b");
  EXPECT_EQ(build.built.zones, (std::vector<std::string>{"Popr/Shift", "Popr/Half"}));
  EXPECT_EQ(build.built.findings, std::vector<std::string>{});
  EXPECT_EQ(build.built.secondLook, std::vector<std::string>{FirstSet});
  EXPECT_EQ(RecordsOf(build), PoprRecords(build));
  EXPECT_EQ(build.files.at("popr_7.tmz").size(), 2 * RecordSize(RecordKind::Tmz));
  // Everything is new: both zones and the 57 summer years from 1981 on.
  EXPECT_EQ(build.built.differences, 2 + 57);
  ASSERT_EQ(build.built.review.size(), 1 + 2 + 1 + 57u);
  EXPECT_EQ(std::vector<std::string>(build.built.review.begin(), build.built.review.begin() + 5),
            (std::vector<std::string>{"popr_7.tmz (against no set in use):",
                                      "  Popr/Shift: only in the new file (record 1)",
                                      "  Popr/Half:  only in the new file (record 2)",
                                      "popr_7.som (against no set in use):", "  1981: only in the new file"}));
  std::string text;
  for (const std::string& line : build.built.review) text += line + "\n";
  EXPECT_EQ(build.files.at(ReviewText), text);
  const std::string& page = build.files.at(ReviewPage);
  EXPECT_EQ(testkit::Occurrences(page, "<svg class=\"zone-chart\""), 2u);
  EXPECT_NE(page.find("popr_7.tmz against no set in use"), std::string::npos);
}

TEST(NewSet, OfATznSiteStartsItsZonesInTheYearSinceNames) {
  TempDir dir;
  Site site = SiteIn(dir, {"Popr/Shift", "Popr/North"}, "Popr/North");
  site.format = RecordKind::Tzn;
  site.since = 2000;
  Build build = BuildIn(dir, site);
  ASSERT_TRUE(build.ok) << testing::PrintToString(build.trouble);
  EXPECT_EQ(Names(build.files),
            (std::vector<std::string>{"popr_7.som", "popr_7.tzn", "review.html", "review.txt", "summer.txt", "zones.txt"}));
  const std::string& zones = build.files.at(ZonesTableFile);
  EXPECT_EQ(zones.substr(0, 5), "TZN\r\n");
  EXPECT_EQ(zones.find("01.07.1990"), std::string::npos) << "a change before 2000";
  EXPECT_NE(zones.find("\r\n27.03.2011\r\n4\r\n"), std::string::npos) << zones;
  EXPECT_EQ(RecordsOf(build), PoprRecords(build));
  EXPECT_EQ(build.files.at("popr_7.tzn").size(), 2 * RecordSize(RecordKind::Tzn));
}

TEST(NewSet, OfHandKeptTablesCopiesThemByteForByte) {
  TempDir dir;
  // The tzdir of the site is not read, nor $TZDIR.
  setenv("TZDIR", dir.Path("nowhere").c_str(), 1);
  Site site = SiteIn(dir, {});
  site.tzdir.clear();
  Build build = BuildIn(dir, site);
  unsetenv("TZDIR");
  ASSERT_TRUE(build.ok) << testing::PrintToString(build.trouble);
  EXPECT_EQ(build.files.at(ZonesTableFile), HandZones);
  EXPECT_EQ(build.files.at(SummerTableFile), HandSummer);
  EXPECT_EQ(build.built.database, "");
  EXPECT_EQ(build.built.zones, (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_EQ(RecordsOf(build), PoprRecords(build));
}

TEST(NewSet, ReadsTheDatabaseOfTzdirAndGivesTzdirBack) {
  TempDir dir;
  struct Row {
    const char* name;
    bool siteTzdir;
    const char* variable;  // $TZDIR before, null for unset
  } rows[] = {{"SiteOverAVariable", true, "/nowhere"}, {"SiteWithoutAVariable", true, nullptr},
              {"VariableWithoutSite", false, nullptr}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Site site = SiteIn(dir, {"Popr/Shift"}, "Popr/North");
    if (!row.siteTzdir) {
      site.tzdir.clear();
      setenv("TZDIR", DatabaseDir().c_str(), 1);
    } else if (row.variable != nullptr) {
      setenv("TZDIR", row.variable, 1);
    } else {
      unsetenv("TZDIR");
    }
    Build build = BuildIn(dir, site, {}, row.name);
    EXPECT_TRUE(build.ok) << testing::PrintToString(build.trouble);
    EXPECT_EQ(build.built.database, "2024b");
    const char* after = std::getenv("TZDIR");
    if (!row.siteTzdir) {
      EXPECT_STREQ(after, DatabaseDir().c_str());
    } else if (row.variable != nullptr) {
      EXPECT_STREQ(after, row.variable);
    } else {
      EXPECT_EQ(after, nullptr);
    }
  }
  unsetenv("TZDIR");
}

TEST(NewSet, OfTheExampleSiteIsMadeFromTheInstalledDatabase) {
  if (!testkit::Exists("/usr/share/zoneinfo/tzdata.zi")) GTEST_SKIP() << "no tzdata.zi installed (Debian's tzdata)";
  Site site;
  std::string mistake;
  ASSERT_TRUE(ReadSite(POPR_EXAMPLES "/site.toml", site, mistake)) << mistake;
  TempDir dir;
  unsetenv("TZDIR");
  Build build = BuildIn(dir, site);
  ASSERT_TRUE(build.ok) << testing::PrintToString(build.trouble);
  EXPECT_EQ(build.built.zones, site.zones);
  EXPECT_EQ(build.built.findings, std::vector<std::string>{});
  EXPECT_EQ(Names(build.files), (std::vector<std::string>{"popr_1.som", "popr_1.tmz", "review.html", "review.txt",
                                                          "summer.txt", "zones.txt"}));
}

struct TroubleCase : testkit::Case {
  std::vector<std::string> zones;  // from the database; empty: HandZones or zonesTable
  std::string zonesTable;          // hand-kept, when not empty
  RecordKind format;
  std::vector<std::string> trouble;  // "D" for the folder of the test
  std::vector<std::string> written;  // what the folder holds after
};

class BuildTrouble : public testing::TestWithParam<TroubleCase> {};

TEST_P(BuildTrouble, StopsTheBuildWithTheLinesToShow) {
  const TroubleCase& c = GetParam();
  TempDir dir;
  Site site = SiteIn(dir, c.zones, "Popr/North");
  site.format = c.format;
  if (!c.zonesTable.empty()) site.zonesTable = dir.Write("hand-zones.txt", c.zonesTable);
  Build build = BuildIn(dir, site);
  EXPECT_FALSE(build.ok);
  std::vector<std::string> trouble;
  for (std::string line : c.trouble) {
    if (size_t at = line.find("D/"); at != std::string::npos) line.replace(at, 1, dir.Dir());
    trouble.push_back(line);
  }
  EXPECT_EQ(build.trouble, trouble);
  EXPECT_EQ(Names(build.files), c.written);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BuildTrouble,
    testing::Values(
        TroubleCase{"AZoneUnknown",
                    {"Popr/Shift", "Popr/Nowhere"},
                    "",
                    RecordKind::Tmz,
                    {"unknown zone Popr/Nowhere (popr-tzdb list shows the zones)"},
                    {}},
        TroubleCase{"ATablePoprWouldStopOn",
                    {},
                    Lines({"TMZ", "#1 Alpha", "3", "#2 Beta", "x4"}),
                    RecordKind::Tmz,
                    {"D/hand-zones.txt:5: error: 'x4' is not a number: popr stops with error 106 [bad-value]"},
                    {"summer.txt", "zones.txt"}},
        TroubleCase{"AHandKeptTableOfTheOtherFormat",
                    {},
                    Lines({"TZN", "#1 Alpha", "3"}),
                    RecordKind::Tmz,
                    {"D/hand-zones.txt: its first line makes it a TZN table, and the site's format is tmz"},
                    {"summer.txt", "zones.txt"}}),
    CaseName());

TEST(NewSet, KeepsTheWarningsOfTheCheckAndTheNotesOfTheTables) {
  TempDir dir;
  Build build = BuildIn(dir, SiteIn(dir, {"Popr/Many"}, "Popr/Odd"));
  ASSERT_TRUE(build.ok) << testing::PrintToString(build.trouble);
  // The zone's 20th entry is the value 37 lines after its header, whose own
  // line depends on how the heading's comment wraps the site file's path.
  const std::string& zones = build.files.at(ZonesTableFile);
  size_t header = zones.find("\r\n#1 Popr/Many\r\n");
  ASSERT_NE(header, std::string::npos);
  int note = static_cast<int>(std::count(zones.begin(), zones.begin() + static_cast<long>(header) + 2, '\n')) + 1 + 37;
  EXPECT_EQ(build.built.findings,
            (std::vector<std::string>{
                "popr-tzdb: Popr/Many: 22 changes of the standard offset, more than the 19 a record holds: the 3 "
                "earliest are left out, and the zone's history is exact from 01.01.1952",
                "popr-tzdb: Popr/Odd 1995 not written: 2 summer periods begin or end in the year; a block holds one",
                "popr-tzdb: Popr/Odd 1996 not written: a saving of 0:30 is not a whole number of hours",
                "popr-tzdb: Popr/Odd 1997 not written: the switch at 06.04.1997 02:00:30 is not on a whole minute",
                "popr-tzdb: Popr/Odd 1998 not written: the saving changes within a summer period (1 and 2 hours)",
                "zones.txt:" + std::to_string(note) +
                    ": note: the zone '#1 Popr/Many' reaches its limit of 20 entries: popr prints 'Error: "
                    "Number of Time Changes for Zone is LIMITED to 20! (Line " + std::to_string(note + 1) +
                    ")' here, though nothing is lost [full-zone]"}));

  // A hand-kept table's findings name the table the operator edits.
  Site hand = SiteIn(dir, {});
  hand.zonesTable = dir.Write("unsorted.txt", Lines({"TMZ", "#1 Alpha", "3", "01.04.1990", "4", "01.04.1980", "5"}));
  Build warned = BuildIn(dir, hand, {}, "warned");
  ASSERT_TRUE(warned.ok) << testing::PrintToString(warned.trouble);
  EXPECT_EQ(warned.built.findings,
            std::vector<std::string>{dir.Path("unsorted.txt") +
                                     ":6: warning: the date 01.04.1980 comes before line 4's 01.04.1990: popr stores "
                                     "the dates in the order they stand [unsorted]"});
}

struct SecondLookCase : testkit::Case {
  std::string zones, summer;            // the new set's hand-kept tables
  std::string usedZones, usedSummer;    // those of the set in use
  bool names;                           // the set in use has its zones table
  int differences;
  std::vector<std::string> review;      // "D" for the folder of the test
  std::vector<std::string> secondLook;
  size_t zoneCharts;                    // on the page: the zones that differ
};

class Review : public testing::TestWithParam<SecondLookCase> {};

TEST_P(Review, SaysWhatChangesAndWhatDeservesASecondLook) {
  const SecondLookCase& c = GetParam();
  TempDir dir;
  Site site = SiteIn(dir, {});
  dir.Write("hand-zones.txt", c.zones);
  dir.Write("hand-summer.txt", c.summer);
  if (c.zones.substr(0, 3) == "TZN") site.format = RecordKind::Tzn;
  Build build = BuildIn(dir, site, InUse(dir, c.usedZones, c.usedSummer, c.names));
  ASSERT_TRUE(build.ok) << testing::PrintToString(build.trouble);
  // The labels before a "|" are aligned, as the listing aligns them: by the
  // longest, whose length is the test folder's.
  std::vector<std::string> review;
  size_t labels = 0;
  for (std::string line : c.review) {
    if (size_t at = line.find("D/"); at != std::string::npos) line.replace(at, 1, dir.Dir());
    labels = std::max(labels, line.find('|') == std::string::npos ? 0 : line.find('|'));
    review.push_back(line);
  }
  for (std::string& line : review) {
    if (size_t bar = line.find('|'); bar != std::string::npos) line.replace(bar, 1, labels - bar, ' ');
  }
  EXPECT_EQ(build.built.review, review);
  EXPECT_EQ(build.built.differences, c.differences);
  EXPECT_EQ(build.built.secondLook, c.secondLook);
  const std::string& page = build.files.at(ReviewPage);
  EXPECT_EQ(testkit::Occurrences(page, "<svg class=\"zone-chart\""), c.zoneCharts);
  EXPECT_EQ(testkit::Occurrences(page, "<svg class=\"summer-chart\""), 1u);
  // The page lists each difference as the listing does, under headings of its own.
  for (const std::string& line : review) {
    if (line.back() != ':') {
      EXPECT_NE(page.find(line.substr(line.find_first_not_of(' '))), std::string::npos) << line;
    }
  }
}

const std::string Renumbered = Lines({"TMZ", "#1 Beta", "4", "01.04.1981", "5", "#2 Alpha", "3"});

INSTANTIATE_TEST_SUITE_P(
    Cases, Review,
    testing::Values(
        SecondLookCase{"TheSameSet", HandZones, HandSummer, HandZones, HandSummer, true, 0, {}, {}, 0},
        SecondLookCase{"AValueChanged", HandZones, HandSummer,
                       Lines({"TMZ", "#1 Alpha", "3", "#2 Beta", "4", "01.04.1981", "6"}), HandSummer, true, 1,
                       {"popr_7.tmz (against D/inuse/popr_7.tmz):", "  Beta: from 01.04.1981: 5 (was 6)"}, {}, 1},
        SecondLookCase{"ZonesRenumbered", HandZones, HandSummer, Renumbered, HandSummer, true, 2,
                       {"popr_7.tmz (against D/inuse/popr_7.tmz):", "  Alpha: now record 1 (was record 2)",
                        "  Beta:  now record 2 (was record 1)"},
                       {update::Renumbered}, 0},
        SecondLookCase{"AZoneRemoved", HandZones, HandSummer, HandZones + Lines({"#3 Gamma", "2"}), HandSummer, true, 1,
                       {"popr_7.tmz (against D/inuse/popr_7.tmz):", "  Gamma: only in the old file (record 3)"},
                       {Removed}, 1},
        SecondLookCase{"TheSummerTableEmptied", HandZones, "", HandZones, HandSummer, true, 1,
                       {"popr_7.som (against D/inuse/popr_7.som):", "  2010: only in the old file"}, {SummerEmptied}, 0},
        // Zones are then matched by record, as popr-diff matches them.
        SecondLookCase{"WithoutTheZonesTableOfTheSetInUse", HandZones, HandSummer, Renumbered, HandSummer, false, 4,
                       {"popr_7.tmz (against D/inuse/popr_7.tmz):", "  Alpha: until 31.03.1981: 3 (was 4)",
                        "  Alpha: from 01.04.1981:  3 (was 5)", "  Beta:  until 31.03.1981: 4 (was 3)",
                        "  Beta:  from 01.04.1981:  5 (was 3)"},
                       {}, 2},
        SecondLookCase{"TheFormatChanged", Lines({"TZN", "#1 Alpha", "3", "#2 Beta", "4", "01.04.1981", "5"}),
                       HandSummer, HandZones, HandSummer, true, 2,
                       {"D/inuse/popr_7.tmz:| only in the old folder", "popr_7.tzn:| only in the new folder"},
                       {}, 0}),
    CaseName());

TEST(NewSet, FromADatabaseOlderThanTheSetInUsesDeservesASecondLook) {
  TempDir dir;
  Site site = SiteIn(dir, {"Popr/Shift"}, "Popr/North");
  Build first = BuildIn(dir, site, {}, "first");
  ASSERT_TRUE(first.ok) << testing::PrintToString(first.trouble);
  struct Row {
    const char* name;
    const char* database;  // of the set in use
    std::vector<std::string> secondLook;
  } rows[] = {
      {"Newer", "2025a", {OlderDatabase}},     {"LaterLetter", "2024c", {OlderDatabase}},
      {"TwoLetters", "2024ba", {OlderDatabase}}, {"TheSame", "2024b", {}},
      {"Older", "2023z", {}},                  {"NotKnown", "", {}},
      {"NotOfTheForm", "popr-test", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Build build = BuildIn(dir, site, SetInUse{dir.Path("first"), dir.Path("first/zones.txt"), row.database}, row.name);
    ASSERT_TRUE(build.ok) << testing::PrintToString(build.trouble);
    EXPECT_EQ(build.built.differences, 0);
    EXPECT_EQ(build.built.secondLook, row.secondLook);
  }
}


// Every system call of a build failed in turn: a failed call stops the build
// with trouble that names its file, but a failed close of a file that was
// read, and short writes and other signals, which the build rides out; a
// break stops it with nothing to show. A build that ends well is the clean
// build, file for file.
class BuildSweep {
 public:
  BuildSweep() : site_(SiteIn(dir_, {"Popr/Shift"})), inUse_(InUse(dir_, HandZones, HandSummer)) {
    testkit::FaultFake fake;
    fake.KeepLog();
    clean_ = BuildIn(dir_, site_, inUse_, "clean");
    log_ = fake.Log();
  }

  const Build& Clean() const { return clean_; }
  const std::vector<testkit::Call>& Log() const { return log_; }

  // The broken expectations of one faulted build of the kth call of log.
  std::vector<std::string> Run(const testkit::Fault& fault, size_t k) {
    const testkit::Call& call = log_[k];
    std::string name = "run" + std::to_string(runs_++);
    Build build;
    int triggered;
    bool returned;
    {
      // A build that could not return to the working folder is left in its
      // own, which goes.
      std::filesystem::path before = std::filesystem::current_path();
      testkit::WorkingDir stay(before);
      testkit::FaultFake fake;
      fake.Arm(fault);
      build = BuildIn(dir_, site_, inUse_, name);
      triggered = fake.Triggered();
      returned = std::filesystem::current_path() == before;
    }
    std::filesystem::remove_all(dir_.Path(name));
    std::vector<std::string> broken;
    auto broke = [&](const std::string& why) { broken.push_back(testkit::Describe(fault) + ": " + why); };
    if (triggered != 1) broke("the fault hit " + std::to_string(triggered) + " calls");
    if (!returned && !(call.op == testkit::Op::Fchdir && fault.kind == testkit::Fault::Kind::Fail)) {
      broke("the build did not return to the working folder");
    }
    std::string named = NameOf(call, dir_.Path("clean"), dir_.Path(name));
    bool stops = true;
    if (fault.kind == testkit::Fault::Kind::Interrupt) {
      stops = false;
    } else if (fault.kind == testkit::Fault::Kind::Short) {
      // popr takes a short write of a record as a full disk; every other
      // write is written on.
      stops = call.path.rfind("popr_", 0) == 0;
    } else if (call.op == testkit::Op::Close) {
      // popr stops on a failed close of a table it read, as on any other
      // failed call; the build's own reads are all in when they close.
      stops = OpenedToWrite(k) || InPoprsRun(k);
    }
    if (fault.kind == testkit::Fault::Kind::Break) {
      if (build.ok || !build.trouble.empty()) broke("a break, and the build ended " + Outcome(build));
    } else if (stops) {
      bool said = std::any_of(build.trouble.begin(), build.trouble.end(),
                              [&](const std::string& line) { return line.find(named) != std::string::npos; });
      if (build.ok || !said) broke("ended " + Outcome(build) + ", not with trouble naming " + named);
    } else if (!build.ok) {
      broke("ended " + Outcome(build) + ", not as the clean build");
    }
    if (build.ok && (build.files != clean_.files || build.built.review != clean_.built.review ||
                     build.built.zones != clean_.built.zones || build.built.secondLook != clean_.built.secondLook ||
                     build.built.findings != clean_.built.findings)) {
      broke("ended well with another set than the clean build's");
    }
    return broken;
  }

 private:
  // What a message names for the file of call: its path, within the
  // build's folder when it is relative; the clean build's folder is the
  // faulted build's.
  static std::string NameOf(const testkit::Call& call, const std::string& clean, const std::string& folder) {
    if (call.path == ".") return "the working folder";
    if (call.path.front() != '/') return folder + "/" + call.path;
    if (call.path.compare(0, clean.size(), clean) == 0) return folder + call.path.substr(clean.size());
    return call.path;
  }

  // Whether the descriptor that the close at k closes was opened to write.
  bool OpenedToWrite(size_t k) const {
    for (size_t j = k; j-- > 0;) {
      if (log_[j].op == testkit::Op::Open && log_[j].fd == log_[k].fd) return (log_[j].flags & O_ACCMODE) != O_RDONLY;
    }
    return false;
  }

  // Whether the call at k is popr's run: from its open of the zones table
  // (the last before the first record file is created) to its close of
  // the last record file.
  bool InPoprsRun(size_t k) const {
    auto isRecords = [](const testkit::Call& c) { return c.path.rfind("popr_", 0) == 0; };
    size_t created = 0, closed = 0;
    while (created < log_.size() && !(log_[created].op == testkit::Op::Open && isRecords(log_[created]))) ++created;
    size_t start = created;
    while (start > 0 && !(log_[start].op == testkit::Op::Open && log_[start].path == ZonesTableFile)) --start;
    for (size_t j = created; j < log_.size(); ++j) {
      if (log_[j].op == testkit::Op::Close && isRecords(log_[j])) closed = j;
    }
    return k >= start && k <= closed;
  }

  static std::string Outcome(const Build& build) {
    return build.ok ? "well" : "with " + testing::PrintToString(build.trouble);
  }

  TempDir dir_;
  Site site_;
  SetInUse inUse_;
  Build clean_;
  std::vector<testkit::Call> log_;
  int runs_ = 0;
};

TEST(NewSet, EveryFailedCallStopsTheBuildNamingItsFile) {
  BuildSweep sweep;
  ASSERT_TRUE(sweep.Clean().ok) << testing::PrintToString(sweep.Clean().trouble);
  std::vector<std::string> broken;
  std::map<testkit::Op, int> nth;
  int runs = 0;
  for (size_t k = 0; k < sweep.Log().size(); ++k) {
    const testkit::Call& call = sweep.Log()[k];
    int n = ++nth[call.op];
    std::vector<testkit::Fault> faults = {testkit::Fault::Break(call.op, n), testkit::Fault::Interrupt(call.op, n)};
    for (int err : {EACCES, EIO, ENOSPC, EMFILE, EINVAL}) faults.push_back(testkit::Fault::Fail(call.op, n, err));
    if (call.op == testkit::Op::Write && call.count > 1) faults.push_back(testkit::Fault::Short(n, call.count / 2));
    for (const testkit::Fault& fault : faults) {
      std::vector<std::string> more = sweep.Run(fault, k);
      broken.insert(broken.end(), more.begin(), more.end());
      ++runs;
    }
  }
  for (const std::string& line : broken) ADD_FAILURE() << line;
  for (testkit::Op op : {testkit::Op::Open, testkit::Op::Read, testkit::Op::Write, testkit::Op::Close,
                         testkit::Op::Stat, testkit::Op::Chdir, testkit::Op::Fchdir}) {
    EXPECT_GT(nth[op], 0) << "no " << testkit::OpName(op) << " in a build";
  }
  RecordProperty("calls", static_cast<int>(sweep.Log().size()));
  RecordProperty("runs", runs);
}

}  // namespace
}  // namespace popr::update
