#include "popr-tzdb/database.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "cli/input.h"
#include "fileio/syscalls.h"

namespace popr::tzdb {

namespace {

constexpr const char* DefaultDir = "/usr/share/zoneinfo";

bool IsDirectory(const std::string& path) {
  struct stat status;
  return OsStat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The bytes of path; false when there is no such file, a Failure when it
// is there but cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
  struct stat status;
  if (OsStat(path.c_str(), &status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return false;
    throw Failure{cli::Trouble, path + ": " + std::strerror(errno)};
  }
  if (!S_ISREG(status.st_mode)) throw Failure{cli::Trouble, path + ": not a regular file"};
  cli::FileRead read = cli::ReadRegularFile(path.c_str(), bytes);
  if (!read.Ok()) {
    throw Failure{cli::Trouble, path + ": " + (read.kind != nullptr ? read.kind : std::strerror(read.error))};
  }
  return true;
}

std::string TrimmedLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
    line.pop_back();
  }
  return line;
}

}  // namespace

void CheckZoneName(const std::string& name) {
  auto fail = [&](const std::string& why) {
    throw Failure{cli::Trouble, "\"" + name + "\" is not a zone name: " + why, true};
  };
  if (name.empty()) fail("it is empty");
  if (name[0] == '/') fail("a zone is named relative to the database, not by an absolute path");
  for (char c : name) {
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) fail("it holds a blank or a control character");
  }
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    std::string part = name.substr(start, end - start);
    if (part == "..") fail("a zone name has no \"..\" in it");
    if (part == "." || part.empty()) fail("it has an empty or \".\" part");
    start = end + 1;
  }
}

Database Database::Open() {
  Database db;
  const char* tzdir = std::getenv("TZDIR");
  // CCTZ reads the compiled files from where TZDIR points, so an empty one
  // would send it to the working directory.
  if (tzdir != nullptr && *tzdir == '\0') throw Failure{cli::Trouble, "TZDIR is set but empty"};
  db.dir_ = tzdir != nullptr ? tzdir : DefaultDir;
  if (!IsDirectory(db.dir_)) {
    throw Failure{cli::Trouble, db.dir_ + ": no time zone database here (TZDIR names another; Debian's "
                                          "tzdata package installs it)"};
  }
  std::string text;
  if (ReadWholeFile(db.dir_ + "/tzdata.zi", text)) {
    std::string error;
    if (!ParseZicSource(text, db.source_, error)) {
      throw Failure{cli::Trouble, db.dir_ + "/tzdata.zi: " + error};
    }
    db.hasSource_ = true;
    db.version_ = db.source_.version;
  }
  if (db.version_.empty() && ReadWholeFile(db.dir_ + "/+VERSION", text)) {
    db.version_ = TrimmedLine(text);
  }
  return db;
}

const Zone& Database::SourceZone(const std::string& name) const {
  CheckZoneName(name);
  const Zone* zone = source_.Find(name);
  if (zone == nullptr) {
    throw Failure{cli::Found, "unknown zone " + name + " (popr-tzdb list shows the zones)"};
  }
  return *zone;
}

cctz::time_zone Database::CompiledZone(const std::string& name) const {
  CheckZoneName(name);
  // CCTZ reads the compiled files of the directory TZDIR names, as this
  // database does; the file is looked for first so that a name CCTZ would
  // make up a zone for (UTC) is a zone of the database too. CCTZ keeps a
  // zone it has read, by name, for the rest of the process: a process that
  // changes TZDIR gets the zones it read before from the old directory.
  cctz::time_zone tz;
  std::string path = dir_ + "/" + name;
  struct stat status;
  int err = OsStat(path.c_str(), &status) == 0 ? 0 : errno;
  if (err != 0 && err != ENOENT && err != ENOTDIR) {
    // There, but not to be looked at: no reason to call the zone unknown.
    throw Failure{cli::Trouble, path + ": " + std::strerror(err)};
  }
  bool regular = err == 0 && S_ISREG(status.st_mode);
  if (!regular || !cctz::load_time_zone(name, &tz)) {
    throw Failure{cli::Found, "unknown zone " + name + ": no compiled file " + dir_ + "/" + name +
                                         " that CCTZ can read"};
  }
  return tz;
}

}  // namespace popr::tzdb
