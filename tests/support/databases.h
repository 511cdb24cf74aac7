// Time zone databases of the tests' own, for popr-tzdb: the test source
// (tests/tzdb/popr-test.zi) compiled by zic into a temporary folder, made
// once for the test process and removed when it ends.
#pragma once

#include <string>

namespace popr::testkit {

// Which database a run reads.
enum class Db {
  Private,  // compiled files and the source beside them as tzdata.zi
  Bare,     // compiled files only
  Missing,  // a folder that does not exist
  System,   // TZDIR unset: the machine's
};

// The folder of db; empty for System.
std::string DatabaseDir(Db db);

// Points TZDIR at the folder of db, or unsets it for System, as popr-tzdb
// reads it; gives the folder.
std::string UseDatabase(Db db);

// The text of the test source.
std::string TestSource();
// A database of source, the text of a tzdata.zi (the test source edited, as
// a database update edits it), compiled by zic into the new folder path,
// the source beside as tzdata.zi; throws when zic fails.
void MakeDatabase(const std::string& path, const std::string& source);

}  // namespace popr::testkit
