// The time zone database the tables are made from: the directory of the
// compiled files ($TZDIR, as the C library and CCTZ take it, or
// /usr/share/zoneinfo), the source text tzdata.zi beside them when it is
// there, and the database's version.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include <cctz/time_zone.h>

#include "cli/program.h"

#include "popr-tzdb/zic_source.h"

namespace popr::tzdb {

// What ends a run of popr-tzdb early: the exit status (cli::Found for a
// zone that is not known or that the table cannot hold, cli::Trouble for a
// database that cannot be read), the message for standard error, one line
// per line of it, and whether it is a usage mistake.
struct Failure {
  int status;
  std::string message;
  bool usage = false;
};

// The years a table can be asked to start from or to end at.
inline constexpr int64_t MinRequestYear = 1, MaxRequestYear = 9999;

class Database {
 public:
  // Opens the database of $TZDIR; throws a Failure (Trouble) when the
  // directory is not there or its tzdata.zi cannot be read.
  static Database Open();

  const std::string& Dir() const { return dir_; }
  bool HasSource() const { return hasSource_; }
  // The source; only when HasSource().
  const ZicSource& Source() const { return source_; }
  // "2025b", or empty when neither tzdata.zi nor +VERSION tells it.
  const std::string& Version() const { return version_; }

  // The source's zone that name stands for (a link is followed); throws a
  // Failure: a usage mistake for a name that is no zone name (".." in it,
  // an absolute path), Found for a name the database lacks.
  const Zone& SourceZone(const std::string& name) const;
  // The compiled file of zone name, read through the system-call table and
  // handed to CCTZ; throws a Failure as SourceZone does, and Trouble for a
  // file that is there but cannot be read.
  cctz::time_zone CompiledZone(const std::string& name) const;

 private:
  std::string dir_;
  bool hasSource_ = false;
  ZicSource source_;
  std::string version_;
  // The zones CCTZ has made, by the bytes of their compiled files: a link's
  // file is a copy of its target's, and CCTZ's making of a zone costs more
  // than all the rest a zones table does with it.
  mutable std::map<std::string, cctz::time_zone> compiled_;
};

// Throws a usage mistake when name cannot be a zone's name: empty, an
// absolute path, a ".." or "." part, blanks or control characters.
void CheckZoneName(const std::string& name);

}  // namespace popr::tzdb
