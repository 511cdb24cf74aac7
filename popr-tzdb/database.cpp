#include "popr-tzdb/database.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include <cctz/zone_info_source.h>

#include "cli/input.h"
#include "fileio/syscalls.h"

namespace popr::tzdb {

namespace {

constexpr const char* DefaultDir = "/usr/share/zoneinfo";

// The compiled file that CCTZ is asked for next, by the name it is asked
// for, and its bytes, read through the system-call table: CCTZ reads them
// from memory instead of opening the file again.
struct HandedFile {
  const std::string* name = nullptr;
  const std::string* bytes = nullptr;
};
// CCTZ asks for a zone's file on the thread that loads it.
thread_local HandedFile handed;

class HandedSource : public cctz::ZoneInfoSource {
 public:
  explicit HandedSource(const std::string& bytes) : bytes_(bytes) {}
  std::size_t Read(void* to, std::size_t size) override {
    size = std::min(size, bytes_.size() - at_);
    std::memcpy(to, bytes_.data() + at_, size);
    at_ += size;
    return size;
  }
  int Skip(std::size_t offset) override {
    if (offset > bytes_.size() - at_) return -1;
    at_ += offset;
    return 0;
  }

 private:
  const std::string& bytes_;
  std::size_t at_ = 0;
};

std::unique_ptr<cctz::ZoneInfoSource> HandedFileFirst(
    const std::string& name,
    const std::function<std::unique_ptr<cctz::ZoneInfoSource>(const std::string&)>& fallback) {
  if (handed.name != nullptr && name == *handed.name) return std::make_unique<HandedSource>(*handed.bytes);
  return fallback(name);
}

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

// The bytes of the compiled file at path; false when there is none there
// (or no regular file), a Failure when it is there but cannot be read.
bool ReadCompiledFile(const std::string& path, std::string& bytes) {
  int fd = OsOpen(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return false;
    throw Failure{cli::Trouble, path + ": " + std::strerror(errno)};
  }
  struct stat status;
  int error = OsFstat(fd, &status) != 0 ? errno : 0;
  bool regular = error == 0 && S_ISREG(status.st_mode);
  if (regular) error = cli::ReadAll(fd, bytes);
  // All of it is read, or the read failed: a failed close changes neither.
  OsClose(fd);
  if (error != 0) throw Failure{cli::Trouble, path + ": " + std::strerror(error)};
  return regular;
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
  std::string path = dir_ + "/" + name;
  auto unknown = [&] {
    return Failure{cli::Found, "unknown zone " + name + ": no compiled file " + path + " that CCTZ can read"};
  };
  std::string bytes;
  if (!ReadCompiledFile(path, bytes)) throw unknown();
  auto made = compiled_.find(bytes);
  if (made != compiled_.end()) return made->second;
  // CCTZ keeps every zone it has made, by the name it was asked for, for
  // the rest of the process. Asked by the file's path, it makes a zone of
  // another database (another TZDIR) anew, and never makes one up for a
  // name of its own (UTC) instead of reading the file.
  cctz::time_zone tz;
  handed = HandedFile{&path, &bytes};
  bool loaded = cctz::load_time_zone(path, &tz);
  handed = HandedFile{};
  if (!loaded) throw unknown();
  compiled_.emplace(std::move(bytes), tz);
  return tz;
}

}  // namespace popr::tzdb

namespace cctz_extension {
ZoneInfoSourceFactory zone_info_source_factory = popr::tzdb::HandedFileFirst;
}  // namespace cctz_extension
