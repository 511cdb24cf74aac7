// popr-check's command line: the tables, each a zones or a summer table by
// where it stands, the kinds of finding to leave out, and how to report.
#pragma once

#include <bitset>
#include <string>
#include <vector>

#include "popr-check/findings.h"
#include "translator/reading.h"

namespace popr::check {

struct Options {
  struct Table {
    std::string argument;
    TableKind kind;
  };
  std::vector<Table> tables;
  std::bitset<FindingKindCount> ignored;  // by FindingKind
  bool werror = false;  // warnings are reported as errors
  bool quiet = false;
  bool json = false;    // findings as JSON Lines on standard output
  bool help = false;
  bool version = false;
};

// Parses argv; false, with the reason in mistake, for a usage mistake.
bool ParseOptions(int argc, const char* const* argv, Options& options, std::string& mistake);

}  // namespace popr::check
