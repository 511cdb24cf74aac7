// The round trip as a property: for generated tables, valid and oddly
// formed, popr compiles them, popr-dump --source decompiles the records,
// popr compiles that table again, and the records are the same bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "popr-dump/dump.h"
#include "tests/support/capture.h"
#include "tests/support/files.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"
#include "translator/driver.h"

namespace popr::dump {
namespace {

using testkit::ReadFile;
using testkit::TempDir;
using testkit::WriteFile;

// popr-dump in-process, both streams captured: its standard output on outFd
// when one is given.
testkit::StreamsResult Dump(const std::vector<std::string>& args, int outFd = -1) {
  return testkit::RunCompanion(RunDump, "popr-dump", args, outFd);
}

// popr in-process in dir, its console discarded; the exit code.
[[maybe_unused]] int Popr(const std::string& dir, const std::vector<std::string>& args) {
  testkit::WorkingDir in(dir);
  return testkit::CaptureProgram(RunPopr, args).exitCode;
}

// Tables drawn from a seeded generator. Each choice is weighted towards
// the forms that are easy to get wrong when reading records back.
class TableGenerator {
 public:
  explicit TableGenerator(uint32_t seed) : random_(seed) {}

  // A zones table; tmz tells which format its first line names.
  std::string Zones(bool& tmz) {
    std::string table;
    tmz = Chance(60);
    bool headerFirst = !tmz && Chance(10);
    if (tmz) {
      table += Pick({"TMZ", " tmz ", "Tmz", "TMZ\t"});
    } else if (!headerFirst) {
      table += Pick({"TZN", "tzn zones", "TMZ zones", "x"});
    }
    int zones = Below(7);
    if (headerFirst) {
      table += "#1 on the first line";
      table += LineEnd();
      table += Value(tmz);
      table += LineEnd();
      table += Changes(tmz);
    } else {
      table += LineEnd();
    }
    if (Chance(20)) table += DateLine() + LineEnd() + Value(tmz) + LineEnd();  // before any zone
    for (int zone = 0; zone < zones; ++zone) {
      table += Filler();
      table += Pick({"#", "#", "#Z", "# zone", "#\t"}) + std::to_string(zone + 1) + " remark";
      table += LineEnd();
      table += Value(tmz) + LineEnd();
      table += Changes(tmz);
    }
    table += Ending();
    return table;
  }

  std::string Summer() {
    std::string table;
    int blocks = Below(9);
    for (int block = 0; block < blocks; ++block) {
      table += Filler(false);
      table += YearText() + LineEnd();
      if (Chance(10)) table += LineEnd();  // empty lines may stand before the value
      table += Integer() + (Chance(20) ? " value" : "") + LineEnd();
      table += SwitchLine() + LineEnd();
      table += SwitchLine() + LineEnd();
    }
    table += Ending();
    return table;
  }

 private:
  int Below(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }
  bool Chance(int percent) { return Below(100) < percent; }
  std::string Pick(std::initializer_list<const char*> choices) {
    return *(choices.begin() + Below(static_cast<int>(choices.size())));
  }

  std::string LineEnd() { return Chance(90) ? "\r\n" : "\r"; }

  // Empty, blank and comment lines, which both compilers skip, and for
  // zones one-character lines too.
  std::string Filler(bool zones = true) {
    std::string lines;
    while (Chance(30)) lines += (zones ? Pick({"", "  ", "x", "; comment", ";"}) : Pick({"", " \t", ";x"})) + LineEnd();
    return lines;
  }

  // The end of a table: nothing, lines that are skipped, an end-of-file
  // mark with text after it.
  std::string Ending() {
    switch (Below(5)) {
      case 0: return LineEnd();
      case 1: return "; the end" + LineEnd();
      case 2: return std::string("\x1a") + "01.01.2000\r\n#9\r\n";
      default: return "";
    }
  }

  // Date lines and their values, up to past the limit of the format.
  std::string Changes(bool tmz) {
    std::string lines;
    int changes = Chance(10) ? 15 + Below(12) : Below(6);
    for (int k = 0; k < changes; ++k) {
      lines += Filler();
      lines += DateLine() + LineEnd();
      if (Chance(10)) lines += LineEnd();
      lines += Value(tmz) + LineEnd();
    }
    return lines;
  }

  std::string Field(int value, int width) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*d", width, value);
    return text;
  }

  // A ten-character date, mostly valid, in popr's whole writable range.
  std::string Date10() {
    int year;
    switch (Below(8)) {
      case 0: year = -999 + Below(999); break;
      case 1: year = 1 + Below(1581); break;
      case 2: year = 1582; break;
      case 3: year = 3990 + Below(10); break;
      case 4: year = 0; break;  // the current year
      default: year = 1900 + Below(150); break;
    }
    int month = 1 + Below(12), day = 1 + Below(31);
    if (year == 1582 && Chance(50)) {
      month = 10;
      day = 1 + Below(20);
    }
    if (Chance(5)) {
      month = 2;
      day = 29;
    }
    std::string yearText = year < 0 ? "-" + Field(-year, 3) : Field(year, 4);
    std::string date = Field(day, 2) + "." + Field(month, 2) + "." + yearText;
    if (Chance(5)) date[0] = ' ';
    if (Chance(3)) date = "$" + date.substr(1);
    return date;
  }

  std::string DateLine() {
    switch (Below(20)) {
      case 0: return "31.12.3999";
      case 1: return Pick({"32.01.2000", "01.13.2000", "31.04.1981", "00.01.2000", "16.11.1858"});
      case 2: return Pick({"01.04.81", "xx", "1.4.1981  x", "no date"});
      default: return Date10();
    }
  }

  std::string Integer() {
    int value = -128 + Below(256);
    switch (Below(12)) {
      case 0: return Pick({"$7F", "-$80", "+5", "$0", "-0"});
      case 1: return Pick({"127", "-128", "0"});
      default: return std::to_string(value);
    }
  }

  // A TMZ value: decimals, zeros of both signs, values near the single
  // range and its subnormals, and numbers from random bits.
  std::string Real() {
    switch (Below(14)) {
      case 0: return Pick({"-0", "-0.0", "0", "+0", ".0", "0e10"});
      case 1: return Pick({"3.4028235e38", "-3.4028235E38", "3.40282356e38", "1.7e38", "-1e38", "3.4028236e38"});
      case 2: return Pick({"1e-45", "1.4e-45", "7.1e-46", "-2e-45", "1.1754942e-38", "1e-40", "1e-50"});
      case 3: return Pick({"5.5", "3", "-2.75", "2.0166667", "5.75", ".5", "1E2", "2.5e-1"});
      case 4: {
        float value;
        uint32_t bits = random_();
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value)) return "1";
        char text[40];
        std::snprintf(text, sizeof text, Chance(50) ? "%.9g" : "%.17g", static_cast<double>(value));
        return text;
      }
      case 5: return std::to_string(Below(100000)) + "." + std::to_string(Below(1000000));
      default: {
        char text[40];
        std::snprintf(text, sizeof text, "%.*f", Below(4), (Below(4000) - 2000) / 100.0);
        return text;
      }
    }
  }

  std::string Value(bool tmz) {
    std::string value = tmz ? Real() : Integer();
    if (Chance(10)) value = "  " + value;
    if (Chance(15)) value += Pick({" until 1986", "\tremark", " 1 2"});
    return value;
  }

  std::string YearText() {
    switch (Below(12)) {
      case 0: return Pick({"10", "abcd", "0000", "20100", "bad"});
      case 1: return " " + Field(1900 + Below(150), 4) + " ";
      case 2: return "-" + Field(1 + Below(999), 3);
      default: return Field(1 + Below(3999), 4);
    }
  }

  std::string SwitchLine() {
    std::string date = Chance(10) ? Pick({"31.02.2010", "bad date  ", "xx.xx.xxxx"}) : Date10();
    std::string separator = Pick({" ", " ", "\t", "x"});
    std::string time;
    switch (Below(8)) {
      case 0: time = Pick({"24:00", "99:99", "-1:00", "23:60"}); break;
      case 1: time = Pick({"ab:cd", "     ", " 2:00", "2:00 ", "02:0"}); break;
      default: time = Field(Below(24), 2) + ":" + Field(Below(60), 2); break;
    }
    std::string keyword;
    switch (Below(6)) {
      case 0: keyword = Pick({" LASTSUNDAY", " lastsunday ", "LastSunday", " LASTSUNDAYX", " x"}); break;
      case 1: case 2: keyword = " LASTSUNDAY"; break;
      default: break;
    }
    if (time.size() < 5) return date + separator + time;  // the keyword would shift into the time
    return date + separator + time + keyword;
  }

  std::mt19937 random_;
};

// How many tables and records went round, and how often the forms that
// matter came up in them, read from the record bytes by hand.
struct Figures {
  int tables = 0;
  int zoneRecords = 0;
  int summerRecords = 0;
  std::map<std::string, int> seen;

  void Count(const std::string& file, const std::string& records) {
    if (file.ends_with(".som")) {
      for (size_t r = 23; r + 46 <= records.size(); r += 23) {
        if (testkit::Le32At(records, r) == -1) ++seen["bad year"];
        for (size_t at : {r + 5, r + 14}) {
          if (testkit::Le32At(records, at) == -1) ++seen["bad switch date"];
          if (testkit::Le32At(records, at + 4) == -1) ++seen["bad switch time"];
          if (records[at + 8] == 1) ++seen["LASTSUNDAY"];
        }
      }
      return;
    }
    bool tmz = file.ends_with(".tmz");
    for (const std::vector<testkit::ZoneEntry>& record : testkit::ZoneRecords(records, tmz)) {
      size_t used = testkit::UsedEntries(record);
      if (used == record.size()) ++seen["full record"];
      for (size_t k = 0; k < used; ++k) {
        int32_t day = record[k].day;
        if (day == -1) ++seen["bad date"];
        if (k > 0 && day == testkit::Latest) ++seen["used latest date"];
        if (day >= -100850 && day <= -100841) ++seen["dates of the calendar change"];
        if (k > 0 && day < -678943) ++seen["years before the era"];
        if (!tmz) continue;
        uint32_t bits = record[k].Bits();
        if (bits == 0x80000000u) ++seen["negative zero"];
        if ((bits & 0x7F800000u) == 0 && (bits & 0x7FFFFFu) != 0) ++seen["subnormal"];
        if ((bits & 0x7FFFFFFFu) >= 0x7E967699u) ++seen["beyond 1e38"];
      }
    }
  }
};

// Compiles the decompiled records of file (in dir) again and compares.
void ExpectRoundTrip(const TempDir& dir, const std::string& file, const std::string& context,
                     Figures& figures) {
  std::string records = ReadFile(dir.Path(file));
  testkit::StreamsResult source = Dump({"--source", dir.Path(file)});
  ASSERT_EQ(source.status, 0) << context << source.err;
  ASSERT_EQ(source.err, "") << context;
  TempDir again;
  bool summer = file.ends_with(".som");
  WriteFile(again.Path("table.txt"), source.out);
  std::vector<std::string> args = {"R", summer ? "none.txt" : "table.txt"};
  if (summer) {
    WriteFile(again.Path("none.txt"), "TMZ\r\n");
    args.push_back("table.txt");
  }
  ASSERT_EQ(Popr(again.Dir(), args), 0) << context;
  std::string compiled = ReadFile(again.Path("popr_R" + file.substr(file.size() - 4)));
  ASSERT_EQ(compiled, records) << context << "decompiled table:\n" << source.out;
  figures.Count(file, records);
  if (summer) {
    figures.summerRecords += static_cast<int>(records.size() / 23);
  } else {
    figures.zoneRecords += static_cast<int>(records.size() / (file.ends_with(".tmz") ? 160 : 50));
  }
}

// The count of tables: POPR_DUMP_ROUND_TRIPS for a longer run.
int TableCount() {
  const char* count = std::getenv("POPR_DUMP_ROUND_TRIPS");
  return count != nullptr && std::atoi(count) > 0 ? std::atoi(count) : 600;
}

TEST(RoundTrip, GeneratedTablesCompileBackIntoTheSameRecords) {
  Figures figures;
  int count = TableCount();
  for (int seed = 1; seed <= count; ++seed) {
    TableGenerator generator(static_cast<uint32_t>(seed));
    bool tmz;
    std::string zones = generator.Zones(tmz);
    std::string summer = generator.Summer();
    TempDir dir;
    WriteFile(dir.Path("zones.txt"), zones);
    WriteFile(dir.Path("summer.txt"), summer);
    int code = Popr(dir.Dir(), {"G", "zones.txt", "summer.txt"});
    std::string context = "seed " + std::to_string(seed) + ", popr exit code " + std::to_string(code) + "\n";
    // A run that fails keeps the zone records written before; the summer
    // file is only whole after a run that succeeds.
    ASSERT_TRUE(code == 0 || code == 205) << context << zones;
    ExpectRoundTrip(dir, tmz ? "popr_G.tmz" : "popr_G.tzn", context + zones, figures);
    if (code == 205) ++figures.seen["run ended by 205"];
    ++figures.tables;
    if (code == 0) {
      ExpectRoundTrip(dir, "popr_G.som", context + summer, figures);
      ++figures.tables;
    }
    if (HasFatalFailure()) return;
  }
  std::printf("round trip: %d tables, %d zone records, %d summer records\n", figures.tables,
              figures.zoneRecords, figures.summerRecords);
  // Every form the generator aims at came up.
  for (const char* form : {"bad year", "bad switch date", "bad switch time", "LASTSUNDAY", "full record",
                           "bad date", "used latest date", "dates of the calendar change",
                           "years before the era", "negative zero", "subnormal", "beyond 1e38",
                           "run ended by 205"}) {
    std::printf("  %-30s %d\n", form, figures.seen[form]);
    EXPECT_GT(figures.seen[form], 0) << form;
  }
  RecordProperty("tables", figures.tables);
  RecordProperty("zone_records", figures.zoneRecords);
  RecordProperty("summer_records", figures.summerRecords);
  EXPECT_GE(figures.tables, count);
}

// Files larger than the read buffer, with records that straddle its end.
TEST(RoundTrip, LargeFilesGoThroughTheFixedBuffer) {
  std::string zones = "TMZ\r\n", summer;
  for (int k = 0; k < 700; ++k) {
    char zone[64];
    std::snprintf(zone, sizeof zone, "#%d\r\n%d.25\r\n01.01.%d\r\n-%d\r\n", k, k, 1000 + k, k);
    zones += zone;
  }
  for (int year = 1; year <= 3999; ++year) {
    char block[96];
    std::snprintf(block, sizeof block, "%04d\r\n%d\r\n01.03.%04d %02d:00 LASTSUNDAY\r\n01.10.%04d 03:%02d\r\n", year,
                  year % 100, year, year % 24, year, year % 60);
    summer += block;
  }
  TempDir dir;
  WriteFile(dir.Path("zones.txt"), zones);
  WriteFile(dir.Path("summer.txt"), summer);
  ASSERT_EQ(Popr(dir.Dir(), {"L", "zones.txt", "summer.txt"}), 0);
  ASSERT_EQ(ReadFile(dir.Path("popr_L.tmz")).size(), 700 * 160u);
  ASSERT_EQ(ReadFile(dir.Path("popr_L.som")).size(), 4001 * 23u);
  Figures figures;
  ExpectRoundTrip(dir, "popr_L.tmz", "large zones", figures);
  ExpectRoundTrip(dir, "popr_L.som", "large summer", figures);
  EXPECT_EQ(figures.zoneRecords, 700);
  EXPECT_EQ(figures.summerRecords, 4001);
}

TEST(RoundTrip, ExamplesCompileBackIntoTheSameRecords) {
  Figures figures;
  TempDir dir;
  std::string examples = POPR_EXAMPLES_DIR;
  ASSERT_EQ(Popr(dir.Dir(), {"1", examples + "/zones_tmz", examples + "/summer"}), 0);
  ASSERT_EQ(Popr(dir.Dir(), {"2", examples + "/zones_tzn.txt"}), 0);
  for (const char* file : {"popr_1.tmz", "popr_1.som", "popr_2.tzn"}) {
    ExpectRoundTrip(dir, file, file, figures);
  }
  EXPECT_EQ(figures.zoneRecords, 5 + 4);
  EXPECT_EQ(figures.summerRecords, 6);
}

}  // namespace
}  // namespace popr::dump
