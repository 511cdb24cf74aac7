/*
 * Compiles time zone databases on first use and points TZDIR at the one a test picks. UseDatabase
 * gets the folder from DatabaseDir, which for every Db but System goes through one static
 * PrivateDatabases whose constructor builds both folders.
 */
#include "tests/support/databases.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace popr::testkit {

namespace {

// The two compiled databases, in a folder of their own.
class PrivateDatabases {
 public:
  static const PrivateDatabases& Get() {
    // If zic fails, the constructor's exception leaves this uninitialized, and the next call
    // builds again.
    static PrivateDatabases databases;
    return databases;
  }
  std::string Dir(Db db) const {
    // Missing gives "none", a path the constructor never creates.
    return db == Db::Private ? dir_.Path("full") : db == Db::Bare ? dir_.Path("bare") : dir_.Path("none");
  }

 private:
  PrivateDatabases() {
    MakeDatabase(dir_.Path("full"), TestSource());
    MakeDatabase(dir_.Path("bare"), TestSource());
    // Only after zic has run, since it compiles from this file.
    std::filesystem::remove(dir_.Path("bare/tzdata.zi"));
  }
  TempDir dir_;
};

}  // namespace

std::string DatabaseDir(Db db) { return db == Db::System ? "" : PrivateDatabases::Get().Dir(db); }

std::string TestSource() { return ReadFile(TZDB_TEST_SOURCE); }

void MakeDatabase(const std::string& path, const std::string& source) {
  // Creates one level only, so the parent folder must exist.
  std::filesystem::create_directory(path);
  std::string zi = path + "/tzdata.zi";
  WriteFile(zi, source);
  RunResult zic = RunProcess(ZIC_PROGRAM, {"-d", path, zi}, path);
  if (zic.exitCode != 0) throw std::runtime_error(std::string(ZIC_PROGRAM) + " failed on " + zi + ": " + zic.console);
}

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
