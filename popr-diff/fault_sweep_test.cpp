// popr-diff with every system call of its runs failed in turn: two zone files
// named by their tables, and two folders of zone and summer files, each with
// a page written.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "popr-diff/diff.h"
#include "tests/support/cases.h"
#include "tests/support/companion_sweep.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

namespace popr {
namespace {

using testkit::Earliest;

// popr-diff's run with args: the files it reads, the page it writes.
testkit::CompanionSweep Of(const std::vector<std::string>& args, std::map<std::string, std::string> inputs,
                           std::string page) {
  // The page is paired with its own path, the same form in which the callers give the inputs.
  // RunDiff goes in as a function, not as a result, because the sweep has to run it itself.
  return {"popr-diff", RunDiff, args, std::move(inputs), {{page, page}}};
}

// The tables list the same zones in opposite order, so Moscow is record 1 of the old file and
// record 2 of the new. Matched by name, Moscow differs on day 44695 alone: the old record gives 4
// from that day, the new one stays at 3 until 44696. Kolkata is 5.5 on both sides, and just its
// record number moves.
TEST(DiffSweep, FilesNamedByTheirTables) {
  testkit::TempDir dir;
  std::string oldNames = dir.Write("old.txt", "TMZ\r\n#1 Moscow\r\n3\r\n#2 Kolkata\r\n5.5\r\n");
  std::string newNames = dir.Write("new.txt", "TMZ\r\n#1 Kolkata\r\n5.5\r\n#2 Moscow\r\n3\r\n");
  std::string old = dir.Write("old.tmz", testkit::TmzRecord({{Earliest, 3}, {44695, 4}}) +
                                             testkit::TmzRecord({{Earliest, 5.5f}}));
  std::string now = dir.Write("new.tmz", testkit::TmzRecord({{Earliest, 5.5f}}) +
                                             testkit::TmzRecord({{Earliest, 3}, {44696, 4}}));
  std::string page = dir.Path("page.html");
  std::vector<std::string> args = {"--old-names", oldNames, "--new-names", newNames, "--html", page, old, now};
  testkit::CompanionSweep sweep =
      Of(args, {{oldNames, oldNames}, {newNames, newNames}, {old, old}, {now, now}}, page);
  testkit::ExpectSweepHolds(sweep, 14);
}

TEST(DiffSweep, Folders) {
  testkit::TempDir dir;
  std::string oldDir = dir.MakeDir("old"), newDir = dir.MakeDir("new");
  std::string zones[] = {dir.Write("old/popr_1.tmz", testkit::TmzRecord({{Earliest, 3}})),
                         dir.Write("new/popr_2.tmz", testkit::TmzRecord({{Earliest, 4}}))};
  // Both folders get these same bytes, one year between the opening and the closing record, so the
  // contents of the summer files agree while those of the zone files do not (3 against 4).
  std::string summer = testkit::OpeningRecord() + testkit::SomRecord(55197, 1, 55283, 7200, 1, 55500, 10800, 1) +
                       testkit::ClosingRecord();
  std::string years[] = {dir.Write("old/popr_1.som", summer), dir.Write("new/popr_2.som", summer)};
  std::string page = dir.Path("page.html");
  std::vector<std::string> args = {"--json", "--html", page, oldDir, newDir};
  // The folders are inputs beside the four files in them: the command line names the folders
  // alone, and the run has to find the files itself.
  testkit::CompanionSweep sweep = Of(args,
                                     {{oldDir, oldDir},
                                      {newDir, newDir},
                                      {zones[0], zones[0]},
                                      {zones[1], zones[1]},
                                      {years[0], years[0]},
                                      {years[1], years[1]}},
                                     page);
  testkit::ExpectSweepHolds(sweep, 20);
}

}  // namespace
}  // namespace popr
