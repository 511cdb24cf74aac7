// libFuzzer harness of popr-tzdb's input, the database's source text: any
// text goes through the tzdata.zi reader, every zone it gives through the
// history of standard offsets and the choice of the entries of a record,
// and through the program itself ("popr-tzdb list" on a database holding
// the text as its tzdata.zi).
//
// It needs the popr_tzdb library and its dependencies, and CCTZ (-lcctz).

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "popr-tzdb/offsets.h"
#include "popr-tzdb/tzdb.h"
#include "popr-tzdb/zic_source.h"
#include "popr-tzdb/zones_table.h"
#include "tests/support/capture.h"
#include "tests/support/fuzz_check.h"
#include "tests/support/temp_dir.h"

namespace {

void Require(bool condition) { FUZZ_CHECK(condition, "a property of the source's reading"); }

void CheckZones(const popr::tzdb::ZicSource& source) {
  // A zone of the compiled files without transitions: the history's
  // instants are then the source's own, reckoned on a fixed clock.
  const cctz::time_zone fixed = cctz::fixed_time_zone(cctz::seconds(3600));
  int checked = 0;
  for (const auto& [name, zone] : source.zones) {
    Require(!zone.lines.empty() && source.Find(name) == &zone);
    for (size_t k = 0; k + 1 < zone.lines.size(); ++k) Require(zone.lines[k].hasUntil);
    Require(!zone.lines.back().hasUntil);
    if (++checked > 8) continue;
    popr::tzdb::OffsetHistory history;
    try {
      history = popr::tzdb::StandardOffsetHistory(zone, fixed);
    } catch (const std::runtime_error&) {
      continue;  // lines that do not follow each other in time
    }
    int32_t inForce = history.first;
    for (size_t k = 0; k < history.changes.size(); ++k) {
      Require(history.changes[k].offset != inForce);
      Require(k == 0 || history.changes[k].instant > history.changes[k - 1].instant);
      inForce = history.changes[k].offset;
    }
    popr::tzdb::ZoneEntries entries = popr::tzdb::SelectEntries(history, std::nullopt, 19);
    Require(entries.changes.size() <= 19);
    for (size_t k = 1; k < entries.changes.size(); ++k) {
      Require(entries.changes[k].date >= entries.changes[k - 1].date);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  popr::tzdb::ZicSource source;
  std::string error;
  bool parsed = popr::tzdb::ParseZicSource(text, source, error);
  Require(parsed == error.empty());
  if (parsed) CheckZones(source);

  // A directory of the process's own that stands for the database.
  static const popr::testkit::TempDir database;
  database.Write("tzdata.zi", std::string(text));
  setenv("TZDIR", database.Dir().c_str(), 1);
  popr::testkit::StreamsResult run = popr::testkit::RunCompanion(popr::tzdb::RunTzdb, "popr-tzdb", {"list"});
  Require(run.status == (parsed ? 0 : 2));
  if (parsed) {
    std::string expected;
    for (const std::string& name : source.Names()) expected += name + "\n";
    Require(run.out == expected);
  } else {
    Require(run.out.empty() && run.err.find(error) != std::string::npos);
  }
  return 0;
}
