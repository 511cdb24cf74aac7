// popr and popr-check on the same generated tables. popr (the built program)
// compiles each table; popr-check checks it. Every entry of popr's records
// that holds a bad date, every entry popr overwrote and every line it dropped
// must have its diagnostic at the line the table generator put it on, and a
// table with none of these gets none of those diagnostics; a clean table gets
// no diagnostic at all. The records popr-check saw the compilers store must
// be popr's records, byte for byte decoded, and the zone names that
// popr-dump and popr-diff read from the table the headers of those zones.

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "cli/zone_names.h"
#include "popr-check/check.h"
#include "tests/support/process.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

namespace popr::check {
namespace {

// A table as the generator wrote it: its lines, and what each line is.
struct Table {
  std::vector<std::string> lines;
  std::string Text() const {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
  }
  // Adds a line; gives its editor line number.
  uint32_t Add(const std::string& line) {
    lines.push_back(line);
    return static_cast<uint32_t>(lines.size());
  }
};

using testkit::Le32At;
using testkit::SingleAt;

std::vector<const Diagnostic*> At(const TableReport& report, uint32_t line, const char* name) {
  std::vector<const Diagnostic*> found;
  for (const Diagnostic& d : report.diagnostics) {
    if (d.line == line && std::string_view(d.Name()) == name) found.push_back(&d);
  }
  return found;
}

size_t Count(const TableReport& report, const char* name) {
  size_t count = 0;
  for (const Diagnostic& d : report.diagnostics) count += std::string_view(d.Name()) == name;
  return count;
}

std::string Listing(const TableReport& report) {
  std::string text;
  for (const Diagnostic& d : report.diagnostics) text += FormatDiagnostic("t.txt", d) + "\n";
  return text;
}

std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string DateOf(int day, int month, int year) {
  return Two(day) + "." + Two(month) + "." + std::to_string(year);
}

// Dates that convert and dates that do not, or convert in ways worth a look.
const char* const OddDates[] = {" 1.04.1981", "01.04.1981 ", "1.4.1981",   "01/04/1981",
                                "$A.04.1981", "29.02.1981",  "31.04.1981", "01.13.1981",
                                "x1.04.1981", "01.04.81",    "01.04.0000", "00.04.1981",
                                " ;comment",  "01.04.19x1",  "  .  .    ", "01.04.-981"};

class Generator {
 public:
  explicit Generator(uint32_t seed) : random_(seed) {}
  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  bool Chance(int percent) { return Below(100) < percent; }
  std::string RandomDate() { return DateOf(1 + Below(28), 1 + Below(12), 1900 + Below(200)); }

 private:
  std::mt19937 random_;
};

struct ZonesCase {
  Table table;
  bool tmz;
  bool clean;
  struct Zone {
    std::vector<uint32_t> dateLines;
  };
  std::vector<Zone> zones;
  std::vector<uint32_t> dropped;
  uint32_t dangling = 0;
};

ZonesCase MakeZones(Generator& g) {
  ZonesCase c;
  c.tmz = g.Chance(50);
  c.clean = g.Chance(30);
  int limit = c.tmz ? 20 : 10;
  c.table.Add(c.tmz ? (g.Chance(50) ? "TMZ" : " tmz ") : "TZN");
  auto value = [&] {
    if (!c.tmz) return std::to_string(g.Below(256) - 128);
    static const char* const reals[] = {"3", "-2.75", "5.5", "1E2", ".5", "-0", "0.1"};
    return std::string(reals[g.Below(7)]);
  };
  auto filler = [&] {
    if (g.Chance(10)) c.table.Add(g.Chance(50) ? "" : "; remark");
  };
  if (!c.clean && g.Chance(15)) {
    for (int k = 1 + g.Below(3); k > 0; --k) {
      filler();
      c.dropped.push_back(c.table.Add(g.RandomDate()));
      c.table.Add(value());
    }
  }
  // A clean zone stays below the limit message, which comes with the value
  // before the last entry.
  const int sizes[] = {0, 1, 3, limit - 3, limit - 2, limit - 1, limit, limit + 1, limit + 5};
  int zones = 1 + g.Below(4);
  for (int z = 0; z < zones; ++z) {
    filler();
    c.table.Add("#zone " + std::to_string(z));
    c.table.Add(value());
    ZonesCase::Zone zone;
    int changes = sizes[g.Below(c.clean ? 4 : 9)];
    for (int k = 0; k < changes; ++k) {
      filler();
      std::string date = c.clean || g.Chance(70) ? DateOf(1 + k % 28, 1 + k % 12, 1950 + k)
                                                 : OddDates[g.Below(16)];
      if (!c.clean && g.Chance(30)) date = g.RandomDate();
      zone.dateLines.push_back(c.table.Add(date));
      c.table.Add(value());
    }
    c.zones.push_back(zone);
  }
  if (!c.clean && g.Chance(10)) {
    c.dangling = c.table.Add(g.RandomDate());
  } else if (!c.clean && g.Chance(10)) {
    // A header without its value: popr writes no record for its zone.
    c.table.Add("#zone without a value");
  }
  return c;
}

TEST(Agreement, ZonesTables) {
  Generator g(20240611);
  int overflows = 0, badDates = 0, drops = 0, cleans = 0;
  for (int n = 0; n < 160; ++n) {
    ZonesCase c = MakeZones(g);
    SCOPED_TRACE("table " + std::to_string(n) + ":\n" + c.table.Text());
    testkit::TempDir ws;
    ws.Write("t.txt", c.table.Text());
    testkit::RunResult popr = testkit::RunProcess(POPR_BINARY, {"1", "t.txt"}, ws.Dir());
    ASSERT_EQ(popr.exitCode, 0) << popr.console;
    std::string records = ws.Read(c.tmz ? "popr_1.tmz" : "popr_1.tzn");
    TableReport report = CheckTable(ws.Path("t.txt"), TableKind::Zones);
    SCOPED_TRACE(Listing(report));
    ASSERT_EQ(report.runExit, 0);

    // The names the companions give the records: the header of the zone
    // that made each.
    std::vector<std::string> headers;
    std::string why;
    ASSERT_TRUE(cli::ReadZoneHeaders(ws.Path("t.txt").c_str(), headers, why)) << why;
    ASSERT_EQ(headers.size(), c.zones.size());
    for (size_t z = 0; z < headers.size(); ++z) EXPECT_EQ(headers[z], "#zone " + std::to_string(z));

    // What the compilers told is what popr wrote.
    size_t limit = c.tmz ? 20 : 10;
    ASSERT_EQ(records.size(), c.zones.size() * (c.tmz ? 160 : 50));
    ASSERT_EQ(report.zones.size(), c.zones.size());
    std::vector<std::vector<testkit::ZoneEntry>> written = testkit::ZoneRecords(records, c.tmz);
    for (size_t z = 0; z < c.zones.size(); ++z) {
      const std::vector<testkit::ZoneEntry>& entries = written[z];
      for (size_t k = 0; k < limit; ++k) {
        EXPECT_EQ(report.zones[z][k].day, entries[k].day) << "zone " << z << " entry " << k + 1;
        EXPECT_EQ(report.zones[z][k].value, entries[k].value) << "zone " << z << " entry " << k + 1;
      }
    }

    size_t zonesOverflowing = 0;
    for (size_t z = 0; z < c.zones.size(); ++z) {
      const std::vector<uint32_t>& lines = c.zones[z].dateLines;
      const std::vector<testkit::ZoneEntry>& entries = written[z];
      size_t changes = lines.size();
      // Entry k + 1 holds change k, and the last entry the last change once
      // there are more than it holds.
      for (size_t k = 1; k < limit && k <= changes; ++k) {
        size_t change = k == limit - 1 ? changes : k;
        uint32_t line = lines[change - 1];
        bool bad = entries[k].day == -1;
        EXPECT_EQ(At(report, line, "bad-date").size(), bad ? 1u : 0u) << "line " << line;
        badDates += bad;
      }
      if (changes >= limit) {
        ++zonesOverflowing;
        ++overflows;
        auto found = At(report, lines[limit - 1], "overflow");
        ASSERT_EQ(found.size(), 1u) << "line " << lines[limit - 1];
        const std::string& text = found[0]->text;
        EXPECT_NE(text.find("line " + std::to_string(lines[limit - 2]) + "'s change"),
                  std::string::npos);
        size_t lost = changes - limit + 1;
        EXPECT_NE(text.find(lost == 1 ? std::string("which is lost")
                                      : std::to_string(lost) +
                                            " changes are lost and only the last, line " +
                                            std::to_string(lines.back()) + "'s, survives"),
                  std::string::npos);
      }
    }
    EXPECT_EQ(Count(report, "overflow"), zonesOverflowing);
    for (uint32_t line : c.dropped) EXPECT_EQ(At(report, line, "dropped").size(), 1u);
    EXPECT_EQ(Count(report, "dropped"), c.dropped.size());
    drops += static_cast<int>(c.dropped.size());
    if (c.dangling != 0) {
      EXPECT_EQ(At(report, c.dangling, "no-value").size(), 1u);
    }
    if (c.clean) {
      EXPECT_TRUE(report.diagnostics.empty());
      ++cleans;
    }
  }
  // The generator reached every behaviour the test is about.
  EXPECT_GT(overflows, 10);
  EXPECT_GT(badDates, 10);
  EXPECT_GT(drops, 5);
  EXPECT_GT(cleans, 20);
}

// The summer tables: blocks with lines of full width, so that the generator
// knows which line popr reads as which.
struct SummerCase {
  Table table;
  bool clean;
  struct Block {
    uint32_t yearLine, summerLine, winterLine;
  };
  std::vector<Block> blocks;
};

std::string LastSunday(int year, unsigned month) {
  using namespace std::chrono;
  year_month_day day{sys_days{year_month_weekday_last{
      std::chrono::year{year}, std::chrono::month{month}, weekday_last{Sunday}}}};
  return DateOf(static_cast<int>(static_cast<unsigned>(day.day())), static_cast<int>(month), year);
}

SummerCase MakeSummer(Generator& g) {
  SummerCase c;
  c.clean = g.Chance(30);
  int blocks = g.Below(5);
  for (int b = 0; b < blocks; ++b) {
    if (g.Chance(20)) c.table.Add(g.Chance(50) ? "" : "; block");
    int year = 2000 + 3 * b + g.Below(3);
    SummerCase::Block block;
    static const char* const years[] = {"10", "x", "0000", "19999", " 2011 ", "$7DA", "201 "};
    block.yearLine =
        c.table.Add(c.clean || g.Chance(70) ? std::to_string(year) : years[g.Below(7)]);
    c.table.Add(std::to_string(g.Below(3) - 1));
    for (int which = 0; which < 2; ++which) {
      std::string date = LastSunday(year, which == 0 ? 3 : 10);
      std::string time = which == 0 ? "02:00" : "03:00";
      std::string keyword = " LASTSUNDAY";
      if (!c.clean) {
        if (g.Chance(30)) date = g.Chance(50) ? g.RandomDate() : OddDates[g.Below(16)];
        static const char* const times[] = {"24:00", "0x:00", "23:59", " 2:00", "12:60"};
        if (g.Chance(20)) time = times[g.Below(5)];
        static const char* const keywords[] = {"", " lastsunday ", "LASTSUNDAY", " x"};
        if (g.Chance(20)) keyword = keywords[g.Below(4)];
      }
      // Ten columns of date, so that the time stands in its columns.
      date = (date + "          ").substr(0, 10);
      uint32_t line = c.table.Add(date + " " + time + keyword);
      (which == 0 ? block.summerLine : block.winterLine) = line;
    }
    c.blocks.push_back(block);
  }
  return c;
}

TEST(Agreement, SummerTables) {
  Generator g(20240612);
  int badYears = 0, badDates = 0, badTimes = 0, cleans = 0;
  for (int n = 0; n < 160; ++n) {
    SummerCase c = MakeSummer(g);
    SCOPED_TRACE("table " + std::to_string(n) + ":\n" + c.table.Text());
    testkit::TempDir ws;
    ws.Write("zones.txt", "TZN\r\n");
    ws.Write("s.txt", c.table.Text());
    testkit::RunResult popr =
        testkit::RunProcess(POPR_BINARY, {"1", "zones.txt", "s.txt"}, ws.Dir());
    ASSERT_EQ(popr.exitCode, 0) << popr.console;
    std::string records = ws.Read("popr_1.som");
    TableReport report = CheckTable(ws.Path("s.txt"), TableKind::Summer);
    SCOPED_TRACE(Listing(report));
    ASSERT_EQ(report.runExit, 0);
    ASSERT_EQ(records.size(), (c.blocks.size() + 2) * 23);
    ASSERT_EQ(report.years.size(), c.blocks.size());
    for (size_t b = 0; b < c.blocks.size(); ++b) {
      size_t at = (b + 1) * 23;
      const StoredYear& seen = report.years[b];
      EXPECT_EQ(seen.yearStart, Le32At(records, at));
      EXPECT_EQ(seen.value, static_cast<int8_t>(records[at + 4]));
      EXPECT_EQ(seen.summer.D, Le32At(records, at + 5));
      EXPECT_EQ(seen.summer.T, Le32At(records, at + 9));
      EXPECT_EQ(seen.summerOnLastSunday, static_cast<uint8_t>(records[at + 13]));
      EXPECT_EQ(seen.winter.D, Le32At(records, at + 14));
      EXPECT_EQ(seen.winter.T, Le32At(records, at + 18));
      EXPECT_EQ(seen.winterOnLastSunday, static_cast<uint8_t>(records[at + 22]));

      const SummerCase::Block& block = c.blocks[b];
      if (Le32At(records, at) == -1) {
        EXPECT_EQ(At(report, block.yearLine, "bad-year").size(), 1u);
        ++badYears;
      }
      for (int which = 0; which < 2; ++which) {
        uint32_t line = which == 0 ? block.summerLine : block.winterLine;
        bool bad = Le32At(records, at + (which == 0 ? 5 : 14)) == -1;
        EXPECT_EQ(At(report, line, "bad-date").size(), bad ? 1u : 0u) << "line " << line;
        badDates += bad;
        bool badTime = Le32At(records, at + (which == 0 ? 9 : 18)) == -1;
        bool outOfRange = false;
        for (const Diagnostic* d : At(report, line, "bad-time")) {
          outOfRange |= d->text.find("out of range") != std::string::npos;
        }
        EXPECT_EQ(outOfRange, badTime) << "line " << line;
        badTimes += badTime;
      }
    }
    if (c.clean) {
      EXPECT_TRUE(report.diagnostics.empty());
      ++cleans;
    }
  }
  EXPECT_GT(badYears, 10);
  EXPECT_GT(badDates, 10);
  EXPECT_GT(badTimes, 10);
  EXPECT_GT(cleans, 20);
}

}  // namespace
}  // namespace popr::check
