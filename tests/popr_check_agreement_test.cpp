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

// A table as the generator wrote it: its lines, and what each line is;
// then what stands after the last line end.
struct Table {
  std::vector<std::string> lines;
  std::string end;
  std::string Text() const {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text + end;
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
  uint32_t dangling = 0;       // a date line without its value, the table's last
  uint32_t lastHeader = 0;     // a zone header without its value, the table's last
  uint32_t loneHash = 0;       // a '#' alone, the table's last line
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
    c.lastHeader = c.table.Add("#zone without a value");
  } else if (!c.clean && g.Chance(10)) {
    // A '#' with nothing after it but blanks or an end-of-file mark, which
    // popr skips as a line of one character.
    static const char* const lone[] = {"#", "#\t", "# ", "#\x1a"};
    c.loneHash = c.table.Add(lone[g.Below(4)]);
  }
  return c;
}

TEST(Agreement, ZonesTables) {
  Generator g(20240611);
  int overflows = 0, badDates = 0, drops = 0, loneHashes = 0, cleans = 0;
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
    // Nothing is due a value but what the generator left without one.
    for (uint32_t line : {c.dangling, c.lastHeader}) {
      if (line != 0) {
        EXPECT_EQ(At(report, line, "no-value").size(), 1u) << "line " << line;
      }
    }
    EXPECT_EQ(Count(report, "no-value"), (c.dangling != 0) + (c.lastHeader != 0));
    if (c.loneHash != 0) {
      EXPECT_EQ(At(report, c.loneHash, "short-line").size(), 1u);
      ++loneHashes;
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
  EXPECT_GT(loneHashes, 3);
  EXPECT_GT(cleans, 20);
}

// The summer tables: blocks with lines of full width, so that the generator
// knows which line popr reads as which; an end-of-file mark where a switch
// line is due, which popr reads on past; and a last block that the end of
// the table cuts short, an end-of-file mark closing it or not.
struct SummerCase {
  Table table;
  bool clean;
  struct Block {
    uint32_t yearLine = 0;
    uint32_t switchLines[2] = {0, 0};  // summer, winter; 0 for one the table ends before
    bool markAt[2] = {false, false};   // the switch line is due at an end-of-file mark
  };
  std::vector<Block> blocks;
  bool cut = false;  // the last block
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
    // The lines of the block the table keeps: the last block may end after
    // its year line, its value or its summer switch line.
    int lines = b == blocks - 1 && !c.clean && g.Chance(10) ? 1 + g.Below(3) : 4;
    c.cut = lines < 4;
    if (c.cut) c.table.end = g.Chance(50) ? "\x1a" : "";
    if (lines > 1) c.table.Add(std::to_string(g.Below(3) - 1));
    for (int which = 0; which < lines - 2; ++which) {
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
      if (!c.clean && g.Chance(4)) {
        // The mark alone on its line or at the end of the line before.
        block.markAt[which] = true;
        if (g.Chance(50) && !(which == 1 && block.markAt[0])) {
          c.table.lines.back() += "\x1a";
          block.switchLines[which] = static_cast<uint32_t>(c.table.lines.size());
        } else {
          block.switchLines[which] = c.table.Add("\x1a");
        }
        continue;
      }
      block.switchLines[which] = c.table.Add(date + " " + time + keyword);
    }
    c.blocks.push_back(block);
  }
  return c;
}

TEST(Agreement, SummerTables) {
  Generator g(20240612);
  int badYears = 0, badDates = 0, badTimes = 0, gaps = 0, cuts = 0, cleans = 0;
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
      bool cut = c.cut && b + 1 == c.blocks.size();
      EXPECT_EQ(At(report, block.yearLine, "short-block").size(), cut ? 1u : 0u);
      for (int which = 0; which < 2; ++which) {
        uint32_t line = block.switchLines[which];
        if (line == 0) continue;
        bool bad = Le32At(records, at + (which == 0 ? 5 : 14)) == -1;
        // A switch line due at a mark is the rest of the mark's line, a gap;
        // the winter's may stand at the end of the summer switch line, whose
        // findings the summer's turn checks.
        bool gap = block.markAt[which];
        EXPECT_TRUE(bad || !gap) << "line " << line;
        gaps += gap;
        badDates += bad;
        if (which == 1 && line == block.switchLines[0]) continue;
        size_t gapsHere = gap + (which == 0 && block.markAt[1] && block.switchLines[1] == line);
        EXPECT_EQ(At(report, line, "bad-date").size(), bad && !gap ? 1u : 0u) << "line " << line;
        EXPECT_EQ(At(report, line, "block-gap").size(), gapsHere) << "line " << line;
        bool badTime = Le32At(records, at + (which == 0 ? 9 : 18)) == -1;
        bool outOfRange = false;
        for (const Diagnostic* d : At(report, line, "bad-time")) {
          outOfRange |= d->text.find("out of range") != std::string::npos;
        }
        EXPECT_EQ(outOfRange, badTime) << "line " << line;
        badTimes += badTime;
      }
    }
    // Every mark is one popr reads on past, or the table's last byte.
    EXPECT_EQ(Count(report, "eof-mark"), 0u);
    cuts += c.cut;
    if (c.clean) {
      EXPECT_TRUE(report.diagnostics.empty());
      ++cleans;
    }
  }
  EXPECT_GT(gaps, 5);
  EXPECT_GT(cuts, 5);
  EXPECT_GT(badYears, 10);
  EXPECT_GT(badDates, 10);
  EXPECT_GT(badTimes, 10);
  EXPECT_GT(cleans, 20);
}

}  // namespace
}  // namespace popr::check
