// The three forms of a dump: the listing for an operator's eye, JSON Lines
// for scripts, and the tables that popr compiles back into the same bytes.
// A writer is handed each file's records in order, as they are read.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "cli/streams.h"
#include "popr-dump/record_checks.h"
#include "records/kinds.h"

namespace popr::dump {

struct FileInfo {
  std::string name;  // as given on the command line
  RecordKind kind = RecordKind::Tmz;
  off_t size = 0;
};

class Writer {
 public:
  virtual ~Writer() = default;
  virtual void BeginFile(const FileInfo& file) = 0;
  // header: the zone header line from the zones table of --names, or null.
  virtual void Zone(const ZoneFacts& zone, const std::string* header) = 0;
  virtual void Year(const YearFacts& year) = 0;
  // records: the whole records read; whole: false when a read failed
  // before the end of the file. Why the file could not be shown in this
  // form, or empty.
  virtual std::string EndFile(const FileInfo& file, int records, bool whole) = 0;
};

std::unique_ptr<Writer> MakeListing(cli::OutputStream& out);
std::unique_ptr<Writer> MakeJson(cli::OutputStream& out);
std::unique_ptr<Writer> MakeSource(cli::OutputStream& out);

}  // namespace popr::dump
