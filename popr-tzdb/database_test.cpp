// The compiled files as CCTZ is handed them: one zone for the names whose
// files hold the same bytes, and each database's own zone under a name that
// another database in the same process has too.

#include "popr-tzdb/database.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include "popr-tzdb/offsets.h"
#include "tests/support/databases.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace popr::tzdb {
namespace {

// 1 July 1990 00:00 Greenwich: summer in the north, winter in the south.
constexpr Instant July1990 = 646790400;

TEST(CompiledZones, NamesWhoseFilesAreTheSameShareOneZone) {
  testkit::UseDatabase(testkit::Db::Private);
  Database db = Database::Open();
  // zic writes a link as its target's file.
  EXPECT_TRUE(db.CompiledZone("Popr/Alias") == db.CompiledZone("Popr/Shift"));
  EXPECT_FALSE(db.CompiledZone("Popr/North") == db.CompiledZone("Popr/South"));
  EXPECT_EQ(TotalOffsetAt(db.CompiledZone("Popr/North"), July1990), 7200);
}

TEST(CompiledZones, AreEachDatabasesOwn) {
  const std::string dir = testkit::UseDatabase(testkit::Db::Private);
  Database first = Database::Open();
  EXPECT_EQ(TotalOffsetAt(first.CompiledZone("Popr/North"), July1990), 7200);
  // Another database whose Popr/North is the first one's Popr/South.
  testkit::TempDir other;
  other.MakeDir("Popr");
  other.Write("Popr/North", testkit::ReadFile(dir + "/Popr/South"));
  setenv("TZDIR", other.Dir().c_str(), 1);
  Database second = Database::Open();
  EXPECT_EQ(TotalOffsetAt(second.CompiledZone("Popr/North"), July1990), 36000);
  testkit::UseDatabase(testkit::Db::Private);
}

}  // namespace
}  // namespace popr::tzdb
