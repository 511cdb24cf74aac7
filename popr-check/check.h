// popr-check: says where a table is wrong, line by line, before popr compiles
// it, by running popr's own reading of the table with an observer.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "popr-check/findings.h"
#include "popr-check/summer_checker.h"
#include "popr-check/zones_checker.h"
#include "records/kinds.h"
#include "translator/reading.h"

namespace popr::check {

struct TableReport {
  std::string file;  // the name popr opens: the argument, with .txt when it has no extension
  // 0, or the number with which popr could not open or read the table (then
  // there are no findings): 2, 3, 5, a read fault, 255 after a keyboard break.
  int readError = 0;
  bool opened = false;                  // popr opened the table
  int runExit = 0;                      // what popr's reading ended with
  RecordKind format = RecordKind::Tzn;  // of a zones table: the format its first line names
  std::vector<Diagnostic> diagnostics;  // in line order
  std::vector<StoredZone> zones;        // what popr wrote, record by record
  std::vector<StoredYear> years;        // the year records, without the sentinels
};

// Checks one table given as popr would be given it.
TableReport CheckTable(const std::string& argument, TableKind kind);
// The same with each diagnostic given to take, with the file it is about,
// in line order as soon as its place is sure, while popr's reading goes on
// (take makes no system call): the report then holds none. Their values,
// which only JSON shows, are made when withValues.
using FindingTaker = std::function<void(const std::string& file, Diagnostic&& diagnostic)>;
TableReport CheckTable(const std::string& argument, TableKind kind, const FindingTaker& take,
                       bool withValues = true);

// The whole program: arguments as main has them; diagnostics on the standard
// error (or, with --json, the standard output), --help and --version on the
// standard output. Returns the exit status: 0 nothing found, 1 warnings or
// errors found, 2 a table that could not be read or a usage mistake, 130
// after a keyboard break.
int RunCheck(int argc, const char* const* argv);

}  // namespace popr::check
