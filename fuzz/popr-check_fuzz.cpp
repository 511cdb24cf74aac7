// libFuzzer harness of popr-check. The first byte of an input chooses the
// table (even: a zones table, odd: a summer table), the rest is the table.
// It is checked through the in-process entry and compiled by popr itself,
// in-process too; then the findings must come in line order, what the
// checker saw the compilers store must be what popr wrote, record for
// record, both must have ended the same way, and every bad date popr wrote
// must have a finding; the zone names that the companions read from a table
// name as many zones as popr wrote.
//
// Built with clang: clang++ -fsanitize=fuzzer,address,undefined, with the
// sources of the libraries (see the project's fuzz build); it also compiles
// with g++, which has no libFuzzer to link it with.

#include <fcntl.h>

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/zone_names.h"
#include "popr-check/check.h"
#include "tests/support/capture.h"
#include "tests/support/fuzz_check.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"
#include "translator/driver.h"

namespace {

using popr::TableKind;
using popr::check::StoredEntry;
using popr::check::TableReport;
using popr::testkit::Le32At;
using popr::testkit::ZoneEntry;

// A mismatch between popr and the checker is a finding of the fuzzer.
void Require(bool condition, const char* what) { FUZZ_CHECK(condition, "%s", what); }

// The directory of the tables and records, for the process.
const popr::testkit::TempDir& Directory() {
  static const popr::testkit::TempDir dir;
  return dir;
}

// popr on the table, in the directory, its console discarded.
int RunPopr(bool summer) {
  std::vector<std::string> args = {"1", summer ? "zones.txt" : "table.txt"};
  if (summer) args.push_back("table.txt");
  popr::testkit::WorkingDir in(Directory().Dir());
  return popr::testkit::CaptureProgram(popr::RunPopr, args).exitCode;
}

size_t Count(const TableReport& report, const char* name) {
  size_t count = 0;
  for (const auto& d : report.diagnostics) count += std::string_view(d.Name()) == name;
  return count;
}

void CompareZones(const TableReport& report) {
  bool tmz = report.format == popr::RecordKind::Tmz;
  std::string records = Directory().Read(tmz ? "popr_1.tmz" : "popr_1.tzn");
  size_t size = tmz ? 160 : 50;
  Require(records.size() == report.zones.size() * size, "a different number of zone records");
  std::vector<std::vector<ZoneEntry>> written = popr::testkit::ZoneRecords(records, tmz);
  size_t badDays = 0;
  for (size_t z = 0; z < report.zones.size(); ++z) {
    Require(report.zones[z].size() == written[z].size(), "a zone of another size");
    for (size_t k = 0; k < written[z].size(); ++k) {
      const StoredEntry& seen = report.zones[z][k];
      Require(seen.day == written[z][k].day, "another day stored");
      // Bit for bit: a negative zero is a value of its own.
      Require(std::bit_cast<uint32_t>(static_cast<float>(seen.value)) == written[z][k].Bits(),
              "another value stored");
      if (k > 0 && seen.day == -1) ++badDays;
    }
  }
  Require(Count(report, "bad-date") >= badDays, "a bad date stored without its finding");
  // The zone names of popr-dump and popr-diff: a header for each record
  // popr wrote, however its reading ended.
  std::vector<std::string> headers;
  std::string why;
  Require(popr::cli::ReadZoneHeaders(Directory().Path("table.txt").c_str(), headers, why), "no names read");
  Require(headers.size() * size == records.size(), "a different number of zone names");
}

void CompareYears(const TableReport& report) {
  std::string records = Directory().Read("popr_1.som");
  Require(records.size() >= 23, "no opening record");
  size_t written = records.size() / 23 - 1;
  // The closing record is written only when the reading went through.
  if (report.runExit == 0) --written;
  Require(written == report.years.size(), "a different number of year records");
  size_t badYears = 0, badDates = 0;
  for (size_t b = 0; b < written; ++b) {
    size_t at = (b + 1) * 23;
    const auto& seen = report.years[b];
    Require(
        seen.yearStart == Le32At(records, at) && seen.value == static_cast<int8_t>(records[at + 4]) &&
            seen.summer.D == Le32At(records, at + 5) && seen.summer.T == Le32At(records, at + 9) &&
            seen.summerOnLastSunday == static_cast<uint8_t>(records[at + 13]) &&
            seen.winter.D == Le32At(records, at + 14) && seen.winter.T == Le32At(records, at + 18) &&
            seen.winterOnLastSunday == static_cast<uint8_t>(records[at + 22]),
        "another year record stored");
    badYears += seen.yearStart == -1;
    badDates += (seen.summer.D == -1) + (seen.winter.D == -1);
  }
  Require(Count(report, "bad-year") >= badYears, "a bad year stored without its finding");
  Require(
      Count(report, "bad-date") + Count(report, "block-gap") + 2 * Count(report, "short-block") >=
          badDates,
      "a bad switch date stored without its finding");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  bool summer = (data[0] & 1) != 0;
  const popr::testkit::TempDir& dir = Directory();
  dir.Clear();
  std::string table = dir.Write("table.txt", std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  if (summer) dir.Write("zones.txt", "TZN\r\n");

  TableReport report = popr::check::CheckTable(table, summer ? TableKind::Summer : TableKind::Zones);
  for (size_t k = 0; k < report.diagnostics.size(); ++k) {
    const auto& d = report.diagnostics[k];
    Require(!popr::check::FormatDiagnostic(report.file, d).empty() && d.line >= 1,
            "a diagnostic without a line");
    Require(k == 0 || report.diagnostics[k - 1].line <= d.line, "diagnostics out of line order");
  }
  int poprExit = RunPopr(summer);
  Require(report.readError == 0, "the table could not be read");
  Require(report.runExit == poprExit, "popr ended otherwise");
  if (summer) {
    CompareYears(report);
  } else {
    CompareZones(report);
  }
  return 0;
}
