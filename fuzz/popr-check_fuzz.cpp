// libFuzzer harness of popr-check. The first byte of an input chooses the
// table (even: a zones table, odd: a summer table), the rest is the table.
// It is checked through the in-process entry and compiled by popr itself,
// in-process too; then what the checker saw the compilers store must be what
// popr wrote, record for record, both must have ended the same way, and
// every bad date popr wrote must have a finding.
//
// Built with clang: clang++ -fsanitize=fuzzer,address,undefined, with the
// sources of the libraries (see the project's fuzz build); it also compiles
// with g++, which has no libFuzzer to link it with.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "popr-check/check.h"
#include "translator/driver.h"

namespace {

using popr::check::StoredEntry;
using popr::TableKind;
using popr::check::TableReport;

// A mismatch between popr and the checker is a finding of the fuzzer.
void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "popr-check_fuzz: %s\n", what);
  std::abort();
}

const char* const Files[] = {"table.txt", "zones.txt", "popr_1.tmz", "popr_1.tzn", "popr_1.som"};

const std::string& Directory();

void RemoveDirectory() {
  for (const char* name : Files) std::remove((Directory() + "/" + name).c_str());
  rmdir(Directory().c_str());
}

// The directory of the tables and records, made once and removed with its
// files when the process ends (registered once it is made, so that it goes
// before the name does).
const std::string& Directory() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/popr-check-fuzz-XXXXXX";
    Require(mkdtemp(pattern) != nullptr, "no temporary directory");
    return std::string(pattern);
  }();
  static const bool removedAtExit = std::atexit(RemoveDirectory) == 0;
  (void)removedAtExit;
  return dir;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  Require(file != nullptr, "cannot write the table");
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);
}

std::string ReadFile(const std::string& path) {
  std::string bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return bytes;
  char block[4096];
  size_t count;
  while ((count = std::fread(block, 1, sizeof block, file)) > 0) bytes.append(block, count);
  std::fclose(file);
  return bytes;
}

int32_t Le32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int k = 3; k >= 0; --k) value = value << 8 | static_cast<uint8_t>(bytes[at + k]);
  return static_cast<int32_t>(value);
}

// popr on the table, in the directory, its console on /dev/null; both are
// put back after the run.
int RunPopr(bool summer) {
  std::vector<const char*> argv = {"popr", "1", summer ? "zones.txt" : "table.txt"};
  if (summer) argv.push_back("table.txt");
  argv.push_back(nullptr);
  char previous[4096];
  Require(getcwd(previous, sizeof previous) != nullptr, "no working directory");
  Require(chdir(Directory().c_str()) == 0, "cannot enter the directory");
  std::fflush(stdout);
  int savedOut = dup(1);
  int sink = open("/dev/null", O_WRONLY);
  dup2(sink, 1);
  close(sink);
  int exitCode = popr::RunPopr(static_cast<int>(argv.size()) - 1, argv.data());
  dup2(savedOut, 1);
  close(savedOut);
  Require(chdir(previous) == 0, "cannot go back to the working directory");
  return exitCode;
}

size_t Count(const TableReport& report, const char* name) {
  size_t count = 0;
  for (const auto& d : report.diagnostics) count += std::string_view(d.Name()) == name;
  return count;
}

void CompareZones(const TableReport& report) {
  bool tmz = report.format == popr::RecordKind::Tmz;
  std::string records = ReadFile(Directory() + (tmz ? "/popr_1.tmz" : "/popr_1.tzn"));
  size_t size = tmz ? 160 : 50, width = tmz ? 8 : 5, entries = tmz ? 20 : 10;
  Require(records.size() == report.zones.size() * size, "a different number of zone records");
  size_t badDays = 0;
  for (size_t z = 0; z < report.zones.size(); ++z) {
    Require(report.zones[z].size() == entries, "a zone of another size");
    for (size_t k = 0; k < entries; ++k) {
      size_t at = z * size + k * width;
      const StoredEntry& seen = report.zones[z][k];
      Require(seen.day == Le32(records, at), "another day stored");
      if (tmz) {
        // Bit for bit: a negative zero is a value of its own.
        float seenValue = static_cast<float>(seen.value);
        uint32_t bits;
        std::memcpy(&bits, &seenValue, sizeof bits);
        Require(bits == static_cast<uint32_t>(Le32(records, at + 4)), "another value stored");
      } else {
        Require(seen.value == static_cast<int8_t>(records[at + 4]), "another value stored");
      }
      if (k > 0 && seen.day == -1) ++badDays;
    }
  }
  Require(Count(report, "bad-date") >= badDays, "a bad date stored without its finding");
}

void CompareYears(const TableReport& report) {
  std::string records = ReadFile(Directory() + "/popr_1.som");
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
        seen.yearStart == Le32(records, at) && seen.value == static_cast<int8_t>(records[at + 4]) &&
            seen.summer.D == Le32(records, at + 5) && seen.summer.T == Le32(records, at + 9) &&
            seen.summerOnLastSunday == static_cast<uint8_t>(records[at + 13]) &&
            seen.winter.D == Le32(records, at + 14) && seen.winter.T == Le32(records, at + 18) &&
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
  const std::string& dir = Directory();
  for (const char* name : {"popr_1.tmz", "popr_1.tzn", "popr_1.som"}) {
    std::remove((dir + "/" + name).c_str());
  }
  WriteFile(dir + "/table.txt", data + 1, size - 1);
  if (summer) WriteFile(dir + "/zones.txt", reinterpret_cast<const uint8_t*>("TZN\r\n"), 5);

  TableReport report =
      popr::check::CheckTable(dir + "/table.txt", summer ? TableKind::Summer : TableKind::Zones);
  for (const auto& d : report.diagnostics) {
    Require(!popr::check::FormatDiagnostic(report.file, d).empty() && d.line >= 1,
            "a diagnostic without a line");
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
