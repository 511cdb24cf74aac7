#include "tests/support/databases.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace popr::testkit {

namespace {

// The two compiled databases, in a folder of their own.
class PrivateDatabases {
 public:
  static const PrivateDatabases& Get() {
    static PrivateDatabases databases;
    return databases;
  }
  std::string Dir(Db db) const {
    return db == Db::Private ? dir_.Path("full") : db == Db::Bare ? dir_.Path("bare") : dir_.Path("none");
  }

 private:
  PrivateDatabases() {
    for (const char* dir : {"full", "bare"}) {
      RunResult zic = RunProcess(ZIC_PROGRAM, {"-d", dir_.Path(dir), TZDB_TEST_SOURCE}, dir_.Dir());
      if (zic.exitCode != 0) {
        throw std::runtime_error(std::string(ZIC_PROGRAM) + " failed on " + TZDB_TEST_SOURCE);
      }
    }
    std::filesystem::copy_file(TZDB_TEST_SOURCE, dir_.Path("full/tzdata.zi"));
  }
  TempDir dir_;
};

}  // namespace

std::string DatabaseDir(Db db) { return db == Db::System ? "" : PrivateDatabases::Get().Dir(db); }

std::string UseDatabase(Db db) {
  std::string dir = DatabaseDir(db);
  if (db == Db::System) {
    unsetenv("TZDIR");
  } else {
    setenv("TZDIR", dir.c_str(), 1);
  }
  return dir;
}

}  // namespace popr::testkit
