// The whole run in-process on a fuzzed zones table and an optional fuzzed
// summer table: popr 1 zones.txt [summer].
//
// Input: one byte of flags (bit 0: a summer table is given; bit 1: the
// console is a character device, /dev/null, instead of a file), then the
// zones table, then, after the two bytes FF FE, the summer table.
//
// Whatever the tables hold, the run ends with 0, 106, 201 or 205; the zone
// record file is of the format the first line names and holds whole
// records, one per "+" of the zones pass; the .som file holds whole records,
// at least the two sentinels after a successful run, one more than the "+"
// of the summer pass; no other file appears; and the console ends in "OK!"
// or in the message of the run's exit code.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "tests/support/descriptors.h"
#include "tests/support/files.h"
#include "tests/support/fuzz_check.h"
#include "tests/support/temp_dir.h"
#include "translator/driver.h"

namespace {


const std::string Banner = "Local-Greenwich Time Corrections Translator For TALVIK\r\n";
const std::string ZonesHeading = "Compile Zones: ";
const std::string SummerHeading = "Compiling Sommer(DayLight) Time Corrections: ";

// Whether the first line of the table names TMZ: up to its carriage
// return or end-of-file mark, at most 255 characters, blanks and control
// characters at either end dropped, letters in either case.
bool NamesTmz(const std::string& table) {
  std::string line;
  for (char c : table) {
    if (c == '\r' || c == '\x1a' || line.size() == 255) break;
    line += c;
  }
  size_t first = 0, last = line.size();
  while (first < last && static_cast<unsigned char>(line[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(line[last - 1]) <= ' ') --last;
  std::string word = line.substr(first, last - first);
  if (word.size() != 3) return false;
  return (word[0] | 0x20) == 't' && (word[1] | 0x20) == 'm' && (word[2] | 0x20) == 'z';
}

size_t Pluses(const std::string& text) {
  size_t count = 0;
  for (char c : text) count += c == '+';
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool withSummer = (data[0] & 1) != 0;
  const bool onDevice = (data[0] & 2) != 0;
  std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  size_t split = rest.find("\xFF\xFE");
  std::string zones = rest.substr(0, split);
  std::string summer = split == std::string::npos ? "" : rest.substr(split + 2);

  static const popr::testkit::TempDir dir;
  // The console file lies in a directory of its own: dir holds only the
  // run's files.
  static const popr::testkit::TempDir consoleDir;
  dir.Clear();
  dir.Write("zones.txt", zones);
  dir.Write("summer.txt", summer);
  const std::string consolePath = consoleDir.Path("console");

  int exitCode;
  {
    popr::testkit::WorkingDir in(dir.Dir());
    popr::testkit::Redirect out(1, onDevice ? "/dev/null" : consolePath,
                                onDevice ? O_WRONLY : O_RDWR | O_CREAT | O_TRUNC);
    const char* argv[] = {"popr", "1", "zones.txt", withSummer ? "summer" : nullptr, nullptr};
    exitCode = popr::RunPopr(withSummer ? 4 : 3, argv);
  }
  std::string text;
  if (!onDevice) text = popr::testkit::ReadFile(consolePath);

  FUZZ_CHECK(exitCode == 0 || exitCode == 106 || exitCode == 201 || exitCode == 205, "exit code %d",
             exitCode);

  const bool tmz = NamesTmz(zones);
  std::map<std::string, std::string> files = dir.Entries();
  const std::string zoneName = tmz ? "popr_1.tmz" : "popr_1.tzn";
  const size_t zoneSize = tmz ? 160 : 50;
  FUZZ_CHECK(files.count(zoneName) == 1, "no %s (exit %d)", zoneName.c_str(), exitCode);
  const std::string& zoneRecords = files[zoneName];
  FUZZ_CHECK(zoneRecords.size() % zoneSize == 0, "%s of %zu bytes", zoneName.c_str(),
             zoneRecords.size());
  const bool summerPass = files.count("popr_1.som") == 1;
  FUZZ_CHECK(withSummer || !summerPass, "a .som file without a summer table");
  size_t expected = 3 + summerPass;
  FUZZ_CHECK(files.size() == expected, "%zu files, %zu expected", files.size(), expected);
  size_t yearRecords = 0;
  if (summerPass) {
    const std::string& som = files["popr_1.som"];
    FUZZ_CHECK(som.size() % 23 == 0, ".som of %zu bytes", som.size());
    yearRecords = som.size() / 23;
    FUZZ_CHECK(exitCode != 0 || yearRecords >= 2, "%zu .som records after a successful run",
               yearRecords);
  }
  FUZZ_CHECK(exitCode != 0 || !withSummer || summerPass, "no .som after a successful run");

  if (onDevice) return 0;
  FUZZ_CHECK(text.compare(0, Banner.size(), Banner) == 0, "the console does not start with the banner");
  if (exitCode == 0) {
    FUZZ_CHECK(text.size() >= 5 && text.compare(text.size() - 5, 5, "OK!\r\n") == 0,
               "a successful run without OK!");
  } else {
    char tail[64];
    std::snprintf(tail, sizeof tail, "Runtime error %03d at 0000:", exitCode);
    size_t at = text.rfind(tail);
    FUZZ_CHECK(at != std::string::npos && text.size() == at + std::strlen(tail) + 7,
               "no message of %d at the end of the console", exitCode);
  }
  size_t zonesAt = text.find(ZonesHeading);
  size_t summerAt = text.find(SummerHeading);
  FUZZ_CHECK(zonesAt != std::string::npos, "no zones heading");
  FUZZ_CHECK(summerPass == (summerAt != std::string::npos), "summer heading and .som disagree");
  std::string zonesText = text.substr(zonesAt, summerAt == std::string::npos ? std::string::npos
                                                                            : summerAt - zonesAt);
  FUZZ_CHECK(Pluses(zonesText) * zoneSize == zoneRecords.size(), "%zu + for %zu zone bytes",
             Pluses(zonesText), zoneRecords.size());
  if (summerPass) {
    size_t marks = Pluses(text.substr(summerAt));
    FUZZ_CHECK(marks + 1 == yearRecords, "%zu + for %zu year records", marks, yearRecords);
  }
  return 0;
}
