// popr-tzdb with every system call of its runs failed in turn: a zones table
// of two zones and a summer table, from the test kit's database, the
// compiled files read as CCTZ is handed them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "popr-tzdb/tzdb.h"
#include "tests/support/cases.h"
#include "tests/support/companion_sweep.h"
#include "tests/support/databases.h"

namespace popr::tzdb {
namespace {

struct SweepCase : testkit::Case {
  std::vector<std::string> args;
  std::vector<std::string> zones;  // the compiled files it reads
};

class TzdbSweep : public testing::TestWithParam<SweepCase> {};

TEST_P(TzdbSweep, EveryFailedCallEndsAsTheMannersSay) {
  const std::string dir = testkit::UseDatabase(testkit::Db::Private);
  testkit::CompanionSweep sweep{
      "popr-tzdb", RunTzdb, GetParam().args, {{dir, dir}, {dir + "/tzdata.zi", dir + "/tzdata.zi"}}};
  // A zone whose compiled file is not there is unknown: found, not trouble.
  for (const std::string& zone : GetParam().zones) {
    sweep.inputs[dir + "/" + zone] = dir + "/" + zone;
    sweep.foundWhenMissing.insert(dir + "/" + zone);
  }
  testkit::ExpectSweepHolds(sweep, 6);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TzdbSweep,
    testing::Values(SweepCase{"Zones", {"zones", "Popr/Shift", "Popr/Half"}, {"Popr/Shift", "Popr/Half"}},
                    SweepCase{"Summer", {"summer", "--from", "1981", "--to", "1983", "Popr/North"}, {"Popr/North"}}),
    testkit::CaseName());

}  // namespace
}  // namespace popr::tzdb
