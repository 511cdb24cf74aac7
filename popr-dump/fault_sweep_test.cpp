// popr-dump with every system call of its runs failed in turn: a names
// table, zone and summer records, one of them a record popr cannot have
// made, in each of the three forms and with a page drawn.

#include <gtest/gtest.h>

#include "popr-dump/dump.h"
#include "tests/support/cases.h"
#include "tests/support/companion_sweep.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

namespace popr::dump {
namespace {

using testkit::Earliest;

struct SweepCase : testkit::Case {
  std::vector<std::string> options;
};

class DumpSweep : public testing::TestWithParam<SweepCase> {};

TEST_P(DumpSweep, EveryFailedCallEndsAsTheMannersSay) {
  testkit::TempDir dir;
  std::string names = dir.Write("zones.txt", "TMZ\r\n#1 Moscow\r\n3\r\n#2 Kolkata\r\n5.5\r\n");
  std::string zones = dir.Write(
      "a.tmz", testkit::TmzRecord({{Earliest, 3}, {44695, 4}}) + testkit::TmzRecord({{0, 5.5f}}));
  std::string summer = dir.Write("a.som", testkit::OpeningRecord() +
                                              testkit::SomRecord(55197, 1, 55283, 7200, 1, 55500, 10800, 1) +
                                              testkit::ClosingRecord());
  // "PAGE" stands for the page that --html writes.
  std::string page = dir.Path("page.html");
  std::vector<std::string> args = GetParam().options;
  for (std::string& arg : args) {
    if (arg == "PAGE") arg = page;
  }
  args.insert(args.end(), {"--names", names, zones, summer});
  testkit::ExpectSweepHolds(
      {"popr-dump", RunDump, args, {{names, names}, {zones, zones}, {summer, summer}}, {{page, page}}}, 12);
}

INSTANTIATE_TEST_SUITE_P(Cases, DumpSweep,
                         testing::Values(SweepCase{"Listing", {}}, SweepCase{"Json", {"--json"}},
                                         SweepCase{"Source", {"--source"}}, SweepCase{"Page", {"--html", "PAGE"}}),
                         testkit::CaseName());

}  // namespace
}  // namespace popr::dump
