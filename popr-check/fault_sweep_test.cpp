// popr-check with every system call of its runs failed in turn: a zones and
// a summer table with findings, in text and as JSON Lines.

#include <gtest/gtest.h>

#include "popr-check/check.h"
#include "tests/support/cases.h"
#include "tests/support/companion_sweep.h"
#include "tests/support/temp_dir.h"

namespace popr::check {
namespace {

struct SweepCase : testkit::Case {
  std::vector<std::string> options;
};

class CheckSweep : public testing::TestWithParam<SweepCase> {};

TEST_P(CheckSweep, EveryFailedCallEndsAsTheMannersSay) {
  testkit::TempDir dir;
  std::string zones = dir.Write("zones.txt", "TZN\r\n#1 A\r\n3\r\n01.04.81\r\n4\r\n01.01.1990\r\n5 6\r\n");
  std::string summer =
      dir.Write("summer.txt", "2010\r\n1\r\n28.03.2010 02:00\r\n31.10.2010 03:00 LASTSUNDAY\r\n");
  std::vector<std::string> args = GetParam().options;
  args.insert(args.end(), {zones, "--summer", summer});
  testkit::ExpectSweepHolds({"popr-check", RunCheck, args, {{zones, zones}, {summer, summer}}}, 8);
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckSweep,
                         testing::Values(SweepCase{"Findings", {}}, SweepCase{"Json", {"--json"}}),
                         testkit::CaseName());

}  // namespace
}  // namespace popr::check
