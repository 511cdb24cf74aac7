// popr-tzdb on a database of its own (tests/tzdb/popr-test.zi compiled with
// zic, the source beside it as tzdata.zi, read through TZDIR): each table is
// compared with the text expected, compiled with the built popr, and its
// records are checked against the source's dates and offsets. One test runs
// on the machine's own database, when it has one.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "calendar/dates.h"
#include "popr-check/check.h"
#include "popr-tzdb/tzdb.h"
#include "records/layouts.h"
#include "cli/version.h"
#include "tests/support/capture.h"
#include "tests/support/databases.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace popr {
namespace {

using testkit::Db;
using TzdbRun = testkit::StreamsResult;

// popr-tzdb in-process with args, on db.
TzdbRun Tzdb(const std::vector<std::string>& args, Db db = Db::Private) {
  // The database is chosen before the run because popr-tzdb finds it through TZDIR. The choice
  // belongs to the whole test process and outlasts this call, so each run names its own database
  // instead of relying on what the last test left.
  testkit::UseDatabase(db);
  // The tool's function runs inside the test process, with its standard output and standard error
  // kept apart, so a test can demand that a refused table leaves the first one empty.
  return testkit::RunCompanion(tzdb::RunTzdb, "popr-tzdb", args);
}

// Joins lines with the CR LF that popr's tables use, one after the last line too. An empty string
// in the list becomes a blank line of the table, and an empty list gives an empty text.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// What popr made of a zones table and an optional summer table.
struct Compiled {
  int exitCode = -1;
  std::string console;
  // Either TMZ or TZN records, without a mark of which. The caller knows the format from the first
  // line of the table it passed in.
  std::string zoneRecords;
  std::string summerRecords;
};

// Runs the built popr on the given texts in a directory made for this one call, so no record file
// of an earlier run can be taken for this run's. The exit code is handed on unchecked: the callers
// compare it, and a failed run still returns its console text for the message.
Compiled CompileWithPopr(const std::string& zones, const std::string& summer = "") {
  testkit::TempDir ws;
  ws.Write("zones.txt", zones);
  std::vector<std::string> args = {"1", "zones.txt"};
  // An empty text stands for no summer table at all, and popr then gets two arguments instead of
  // three. A summer table without blocks still has its comment lines, so it is passed on and
  // compiled.
  if (!summer.empty()) {
    ws.Write("summer.txt", summer);
    args.push_back("summer.txt");
  }
  testkit::RunResult run = testkit::RunProcess(POPR_BINARY, args, ws.Dir());
  Compiled compiled;
  compiled.exitCode = run.exitCode;
  compiled.console = run.console;
  // popr puts its first argument, here 1, into the names of its output files, and the zones format
  // into the extension. As the directory started empty, a popr_1.tmz can only come from this run,
  // and without one the table was TZN.
  compiled.zoneRecords = ws.Exists("popr_1.tmz") ? ws.Read("popr_1.tmz") : ws.Read("popr_1.tzn");
  compiled.summerRecords = ws.Read("popr_1.som");
  return compiled;
}

// An entry as the source gives it: the day a standard offset holds from
// (MinDate for the first) and the offset in seconds.
struct Entry {
  Date day;
  // Seconds keep local mean times exact where hours could not: 9017 is 2:30:17, or 2 * 3600 + 30 *
  // 60 + 17. Values west of Greenwich are negative, such as -1521 for 0:25:21 behind.
  int32_t seconds;
};

// Takes the parts in the order the tables write them, day first, so an expected date reads like
// its table line. The casts narrow to 16 bits, which the years used here, up to 2437, fit.
Date Day(int day, int month, int year) {
  return DMYtoDate(static_cast<int16_t>(day), static_cast<int16_t>(month), static_cast<int16_t>(year));
}

// The offset in hours as a single, by a division of singles (both exact),
// which IEEE arithmetic rounds to the nearest.
float Hours(int32_t seconds) { return static_cast<float>(seconds) / 3600.0f; }

// Compares the records with the expected zones entry by entry, the unfilled entries included, so a
// stray value after a zone's last change fails too. Zone is TmzZone or TznZone and gives the
// record size, the number of entries and the type of the correction. A failed ASSERT leaves only
// this function, and the calling test goes on.
template <typename Zone>
void ExpectZoneRecords(const std::string& bytes, const std::vector<std::vector<Entry>>& zones) {
  // The size has to be right before the loop, which copies a full record for each expected zone
  // out of bytes and would otherwise read past its end. It also catches a record too many.
  ASSERT_EQ(bytes.size(), zones.size() * Zone::Size);
  for (size_t z = 0; z < zones.size(); ++z) {
    uint8_t raw[Zone::Size];
    std::memcpy(raw, bytes.data() + z * Zone::Size, Zone::Size);
    Zone record;
    DecodeRecord(raw, record);
    // The record counts its entries from 1 and the expected list from 0, so entry 1, the offset in
    // force from the start, is compared with element 0.
    for (int k = 1; k <= Zone::Entries; ++k) {
      const auto& entry = record.At(k);
      size_t i = static_cast<size_t>(k - 1);
      // Entries past the zone's last change must hold MaxDate and a correction of 0. Popr/Shift
      // has 4 expected entries, so entries 5 to 20 of its TMZ record are checked against that
      // filling.
      Date day = i < zones[z].size() ? zones[z][i].day : MaxDate;
      EXPECT_EQ(entry.day, day) << "zone " << z + 1 << " entry " << k;
      // The two record types hold different corrections, a single in TMZ and whole hours in TZN.
      // Singles can be compared for exact equality here, because the table's decimal text is meant
      // to read back to the very single that Hours computes.
      if constexpr (std::is_same_v<Zone, TmzZone>) {
        float value = i < zones[z].size() ? Hours(zones[z][i].seconds) : 0.0f;
        EXPECT_EQ(entry.correction, value) << "zone " << z + 1 << " entry " << k;
      } else {
        // The division loses nothing as long as a TZN case expects whole hours, as 14400 / 3600 =
        // 4. An expected offset with a fraction would be cut towards zero here and hide a
        // difference, so such zones belong in TMZ cases.
        int value = i < zones[z].size() ? zones[z][i].seconds / 3600 : 0;
        EXPECT_EQ(entry.correction, value) << "zone " << z + 1 << " entry " << k;
      }
    }
  }
}

const std::string Banner = "Local-Greenwich Time Corrections Translator For TALVIK\r\n";

// Names each case in the test's listing. GoogleTest accepts only letters, digits and underscores
// in such a name and needs it to be unique within its suite, which binds the name field of all
// three case types.
template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

// Also the second line of the TZN tables: only the format word above it differs between the two
// formats.
const std::string TmzHeading = "; popr zones table of the standard offsets of the time zone database";

// One run of popr-tzdb zones with all that must follow from it: the table's text, the messages,
// and the records popr makes of that text. The lines and records fields state the same offsets in
// two forms, so a change to one needs the matching change to the other.
struct ZonesCase {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> lines;  // of the table
  // An empty string demands that nothing is written on standard error; it does not switch the
  // check off.
  std::string err;
  // One list per zone, in the order of the command line. The first entry holds from MinDate even
  // when earlier history was left out: with --since 1925 Popr/Shift starts with 7200 seconds at
  // MinDate, and its change of 02.05.1924 is gone.
  std::vector<std::vector<Entry>> records;
  // popr's console between the format line and "OK!": one "+" per record,
  // and the limit message a full record gives though nothing is lost.
  std::string console;
  // GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure,
  // instead of the bytes of the struct.
  friend void PrintTo(const ZonesCase& c, std::ostream* os) { *os << c.name; }
};

class ZonesTables : public testing::TestWithParam<ZonesCase> {};

// Takes one case through both programs. The text popr-tzdb wrote, not the expected text, goes to
// popr, so the records test the real output even when the comparison of the text has already
// failed. The checks before the records are EXPECTs, so one run shows all the differences.
TEST_P(ZonesTables, AreWrittenAndCompileToTheSourcesOffsets) {
  const ZonesCase& c = GetParam();
  TzdbRun run = Tzdb(c.args);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, Lines(c.lines));
  EXPECT_EQ(run.err, c.err);
  Compiled compiled = CompileWithPopr(run.out);
  EXPECT_EQ(compiled.exitCode, 0);
  // An empty console field stands for the usual output, one plus sign per record: three zones give
  // "Compile Zones: +++". Only the cases that fill a record to its last entry spell the output
  // out, because the limit messages come before the plus sign.
  std::string console = c.console.empty() ? "Compile Zones: " + std::string(c.records.size(), '+') + "\r\n"
                                          : c.console;
  // popr repeats the format word it read, so the expected echo is taken from the table's own first
  // line.
  EXPECT_EQ(compiled.console, Banner + "Zones file format: " + c.lines[0] + "\r\n" + console + "OK!\r\n");
  // The format word also picks the decoder, and anything but TMZ is taken for TZN. A case
  // therefore needs the bare format word as its first line.
  if (c.lines[0] == "TMZ") {
    ExpectZoneRecords<TmzZone>(compiled.zoneRecords, c.records);
  } else {
    ExpectZoneRecords<TznZone>(compiled.zoneRecords, c.records);
  }
}

// The history of Popr/Shift in seconds, shared by the cases that contain the zone or its link
// Popr/Alias. It must stay in step with ShiftLines: 9017 seconds there is 2.504722 hours, and
// 7200, 10800 and 14400 are 2, 3 and 4.
const std::vector<Entry> ShiftEntries = {{MinDate, 9017},
                                         {Day(2, 5, 1924), 7200},
                                         {Day(1, 7, 1990), 10800},
                                         {Day(27, 3, 2011), 14400}};
// The first value has no date line, since it holds from the start; after it each change is a date
// line and a value line. Four entries therefore make 1 + 3 * 2 = 7 lines.
const std::vector<std::string> ShiftLines = {"2.504722", "02.05.1924", "2", "01.07.1990", "3", "27.03.2011", "4"};

// Strings the parts together in order, so a case can write its own heading and still share the
// value lines of a zone with other cases.
std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Popr/Many from its change on 1 January of year on: each year one hour more.
std::vector<std::string> ManyLines(int fromYear) {
  // The value for a year is year - 1960, so the list runs from -7 for 1953 to 11 for 1971.
  // Starting at 1953 gives 19 changes, all that a TMZ record holds after its first value, and
  // starting at 1963 gives 9, all that a TZN record holds.
  std::vector<std::string> lines;
  for (int year = fromYear; year <= 1971; ++year) {
    lines.push_back("01.01." + std::to_string(year));
    lines.push_back(std::to_string(year - 1960));
  }
  return lines;
}

// The records that belong to ManyLines of the same year. firstHours is the offset in force just
// before fromYear, which is fromYear - 1 - 1960: -8 for 1953, 2 for 1963 and 4 for 1965. With the
// first entry, the 19 changes from 1953 on fill all 20 entries of a TMZ record.
std::vector<Entry> ManyEntries(int32_t firstHours, int fromYear) {
  std::vector<Entry> entries = {{MinDate, firstHours * 3600}};
  for (int year = fromYear; year <= 1971; ++year) entries.push_back({Day(1, 1, year), (year - 1960) * 3600});
  return entries;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZonesTables,
    testing::Values(
        // Local mean time as the shortest text that reads back to its single;
        // the last change is dated by the zone's clock, a day after Greenwich's.
        ZonesCase{"StandardOffsetChanges",
                  {"zones", "Popr/Shift"},
                  Join({{"TMZ", TmzHeading, ";   popr-test, written by: popr-tzdb zones Popr/Shift", "",
                         "#1 Popr/Shift"},
                        ShiftLines}),
                  "",
                  {ShiftEntries},
                  ""},
        ZonesCase{"ZonesInTheOrderGivenWithALinkAndHalfHours",
                  {"zones", "Popr/Half", "Popr/Alias"},
                  Join({{"TMZ", TmzHeading, ";   popr-test, written by: popr-tzdb zones Popr/Half Popr/Alias", "",
                         "#1 Popr/Half", "5.891111", "01.01.1900", "5.5", "01.09.1942", "6.5", "15.10.1945", "5.5",
                         "01.01.1986", "5.75", "", "#2 Popr/Alias (a link to Popr/Shift)"},
                        ShiftLines}),
                  "",
                  {{{MinDate, 21208},
                    {Day(1, 1, 1900), 19800},
                    {Day(1, 9, 1942), 23400},
                    {Day(15, 10, 1945), 19800},
                    {Day(1, 1, 1986), 20700}},
                   ShiftEntries},
                  ""},
        // Summer time is no change of the standard offset: the zones with
        // summer time have one value, and Ireland's way is said in the header.
        ZonesCase{"SummerTimeIsNotInTheZonesTable",
                  {"zones", "Popr/North", "Popr/South", "Popr/Negative"},
                  {"TMZ", TmzHeading,
                   ";   popr-test, written by: popr-tzdb zones Popr/North Popr/South Popr/Negative", "",
                   "#1 Popr/North", "1", "", "#2 Popr/South", "10", "",
                   "#3 Popr/Negative (from 1971 the standard offset is the summer one: the database gives winter a "
                   "negative saving)",
                   "-0.4225", "21.05.1916", "0", "27.10.1968", "1"},
                  "",
                  {{{MinDate, 3600}},
                   {{MinDate, 36000}},
                   {{MinDate, -1521}, {Day(21, 5, 1916), 0}, {Day(27, 10, 1968), 3600}}},
                  ""},
        ZonesCase{"MoreChangesThanATmzRecordHolds",
                  {"zones", "Popr/Many"},
                  Join({{"TMZ", TmzHeading, ";   popr-test, written by: popr-tzdb zones Popr/Many", "",
                         "; Popr/Many: 22 changes of the standard offset, more than the 19 a record",
                         ";   holds: the 3 earliest are left out, and the zone's history is exact from",
                         ";   01.01.1952", "#1 Popr/Many", "-8"},
                        ManyLines(1953)}),
                  "popr-tzdb: Popr/Many: 22 changes of the standard offset, more than the 19 a record holds: the "
                  "3 earliest are left out, and the zone's history is exact from 01.01.1952\n",
                  {ManyEntries(-8, 1953)},
                  "Compile Zones: \r\nError: Number of Time Changes for Zone is LIMITED to 20! (Line 46)\r\n\r\n"
                  "Error: Number of Time Changes for Zone is LIMITED to 20! (Line 48)\r\n+\r\n"},
        ZonesCase{"MoreChangesThanATznRecordHolds",
                  {"zones", "--tzn", "Popr/Many"},
                  Join({{"TZN", TmzHeading, ";   popr-test, written by: popr-tzdb zones --tzn Popr/Many", "",
                         "; Popr/Many: 22 changes of the standard offset, more than the 9 a record",
                         ";   holds: the 13 earliest are left out, and the zone's history is exact from",
                         ";   01.01.1962", "#1 Popr/Many", "2"},
                        ManyLines(1963)}),
                  "popr-tzdb: Popr/Many: 22 changes of the standard offset, more than the 9 a record holds: the "
                  "13 earliest are left out, and the zone's history is exact from 01.01.1962\n",
                  {ManyEntries(2, 1963)},
                  "Compile Zones: \r\nError: Number of Time Changes for Zone is LIMITED to 10! (Line 26)\r\n\r\n"
                  "Error: Number of Time Changes for Zone is LIMITED to 10! (Line 28)\r\n+\r\n"},
        ZonesCase{"SinceStartsAtTheOffsetInForce",
                  {"zones", "--tzn", "--since", "1925", "Popr/Shift", "Popr/North"},
                  {"TZN", TmzHeading,
                   ";   popr-test, written by: popr-tzdb zones --tzn --since 1925 Popr/Shift",
                   ";   Popr/North", "",
                   "#1 Popr/Shift", "2", "01.07.1990", "3", "27.03.2011", "4", "", "#2 Popr/North", "1"},
                  "",
                  {{{MinDate, 7200}, {Day(1, 7, 1990), 10800}, {Day(27, 3, 2011), 14400}}, {{MinDate, 3600}}},
                  ""},
        ZonesCase{"SinceInsideTheYearsOfManyChanges",
                  {"zones", "--since=1965", "Popr/Many"},
                  Join({{"TMZ", TmzHeading, ";   popr-test, written by: popr-tzdb zones --since=1965 Popr/Many",
                         "", "#1 Popr/Many", "4"},
                        ManyLines(1965)}),
                  "",
                  {ManyEntries(4, 1965)},
                  ""}),
    CaseName<ZonesCase>);

// A switch as the table writes it and popr stores it.
struct SwitchAt {
  // Hour and minute are read on the clock in force just before the switch, as the table writes
  // them. With a saving of one hour, 02:00 into summer time and 03:00 back are the same standard
  // time.
  int day, month, year, hour, minute;
  // Whether the table line ends in LASTSUNDAY, which popr stores as a flag beside the date. The
  // date itself is still compared in full.
  bool lastSunday;
};

// One year's block as the record holds it. The saving is in whole hours and may be negative, as
// for Popr/Negative, where the period with the saving is the winter.
struct Block {
  int year;
  int saving;
  // The order is that of the record, not of the calendar. In the south the switch back comes first
  // in the year: the block of 1991 goes into summer time on 06.10.1991 and back on 31.03.1991.
  SwitchAt into, back;
};

// One run of popr-tzdb summer and what must follow from it. Only years that get a block are listed
// in blocks; a year that is left out shows as a comment in lines and as a message in err, while
// the exit status stays 0.
struct SummerCase {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> lines;
  std::string err;
  std::vector<Block> blocks;
  friend void PrintTo(const SummerCase& c, std::ostream* os) { *os << c.name; }
};

class SummerTables : public testing::TestWithParam<SummerCase> {};

// Checks one switch of a year record. The time is stored as seconds from midnight, so 02:00 is 2 *
// 3600 = 7200, and the flag must be exactly 1 or 0. What names the block and the direction in a
// failure.
void ExpectSwitch(const DateTimeRec& stored, uint8_t flag, const SwitchAt& expected, const std::string& what) {
  EXPECT_EQ(stored.D, Day(expected.day, expected.month, expected.year)) << what;
  EXPECT_EQ(stored.T, expected.hour * 3600 + expected.minute * 60) << what;
  EXPECT_EQ(flag, expected.lastSunday ? 1 : 0) << what;
}

// Compiles the summer table that popr-tzdb really wrote and compares each year record with the
// expected block. The text, the messages and the records are checked separately, so a failure
// shows whether popr-tzdb or the compiling went astray.
TEST_P(SummerTables, AreWrittenAndCompileToTheSwitches) {
  const SummerCase& c = GetParam();
  TzdbRun run = Tzdb(c.args);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, Lines(c.lines));
  EXPECT_EQ(run.err, c.err);
  // popr takes a summer table only after a zones table, so the smallest one serves: the format
  // word, one zone header and its value. Its records are not looked at here.
  Compiled compiled = CompileWithPopr("TMZ\r\n#1 zone\r\n0\r\n", run.out);
  EXPECT_EQ(compiled.exitCode, 0) << compiled.console;
  const std::string& bytes = compiled.summerRecords;
  // The file has a sentinel record before the year records and one after them, hence the two
  // extra. A table without blocks must still give these two. The check also keeps the copying
  // below inside the bytes.
  ASSERT_EQ(bytes.size(), (c.blocks.size() + 2) * YearRecord::Size);
  for (size_t k = 0; k < c.blocks.size(); ++k) {
    const Block& block = c.blocks[k];
    uint8_t raw[YearRecord::Size];
    // Counting starts at k + 1 to step over the opening sentinel.
    std::memcpy(raw, bytes.data() + (k + 1) * YearRecord::Size, YearRecord::Size);
    YearRecord record;
    DecodeRecord(raw, record);
    std::string what = "block " + std::to_string(block.year);
    // The record tells its year by the date of its first day, not by the year's number.
    EXPECT_EQ(record.yearStart, Day(1, 1, block.year)) << what;
    EXPECT_EQ(record.value, block.saving) << what;
    ExpectSwitch(record.summerSwitch, record.summerOnLastSunday, block.into, what + " into summer time");
    ExpectSwitch(record.winterSwitch, record.winterOnLastSunday, block.back, what + " back");
  }
}

// The two lines of the columns comment, split where popr-tzdb wraps its comments; a continued
// comment line starts with a semicolon and three blanks.
const std::string SummerColumns =
    "; year, saving in hours, the switch into summer time and the switch back, each";
const std::string SummerColumns2 = ";   on the clock just before it";

// For Popr/Negative the value is -1, so the switch into the saving is the one in October and the
// switch back the one in March of the same year. In 1972 the clock goes back at 02:00 on 29.10 and
// forward at 01:00 on 26.03, each time read on the clock before the change.
INSTANTIATE_TEST_SUITE_P(
    Cases, SummerTables,
    testing::Values(
        SummerCase{"LastSundays",
                   {"summer", "--from", "1980", "--to", "1982", "Popr/North"},
                   {"; popr summer table of Popr/North from the time zone database popr-test,",
                    ";   written by: popr-tzdb summer --from 1980 --to 1982 Popr/North", SummerColumns,
                    SummerColumns2, "", "1981", "1", "29.03.1981 02:00 LASTSUNDAY", "25.10.1981 03:00 LASTSUNDAY",
                    "", "1982", "1", "28.03.1982 02:00 LASTSUNDAY", "31.10.1982 03:00 LASTSUNDAY"},
                   "",
                   {{1981, 1, {29, 3, 1981, 2, 0, true}, {25, 10, 1981, 3, 0, true}},
                    {1982, 1, {28, 3, 1982, 2, 0, true}, {31, 10, 1982, 3, 0, true}}}},
        // The first southern summer goes on into the next year: no block
        // holds it. The next years keep both switches of the calendar year.
        SummerCase{"SouthernHemisphere",
                   {"summer", "--from=1989", "--to=1991", "Popr/South"},
                   {"; popr summer table of Popr/South from the time zone database popr-test,",
                    ";   written by: popr-tzdb summer --from=1989 --to=1991 Popr/South", SummerColumns,
                    SummerColumns2, "",
                    "; 1990 not written: summer time from 07.10.1990 02:00 goes on into the next",
                    ";   year; a block needs both switches in its year", "", "1991", "1", "06.10.1991 02:00",
                    "31.03.1991 03:00 LASTSUNDAY"},
                   "popr-tzdb: Popr/South 1990 not written: summer time from 07.10.1990 02:00 goes on into the "
                   "next year; a block needs both switches in its year\n",
                   {{1991, 1, {6, 10, 1991, 2, 0, false}, {31, 3, 1991, 3, 0, true}}}},
        SummerCase{"NegativeSaving",
                   {"summer", "--from", "1972", "--to", "1973", "Popr/Negative"},
                   {"; popr summer table of Popr/Negative from the time zone database popr-test,",
                    ";   written by: popr-tzdb summer --from 1972 --to 1973 Popr/Negative", SummerColumns,
                    SummerColumns2,
                    "; from 1971 the standard offset is the summer one: the database gives winter a",
                    ";   negative saving, and its blocks have a negative value", "", "1972", "-1",
                    "29.10.1972 02:00 LASTSUNDAY", "26.03.1972 01:00 LASTSUNDAY", "", "1973", "-1",
                    "28.10.1973 02:00 LASTSUNDAY", "25.03.1973 01:00 LASTSUNDAY"},
                   "",
                   {{1972, -1, {29, 10, 1972, 2, 0, true}, {26, 3, 1972, 1, 0, true}},
                    {1973, -1, {28, 10, 1973, 2, 0, true}, {25, 3, 1973, 1, 0, true}}}},
        // The default range, 1970 to 2037: only the 1990s have summer time.
        SummerCase{"YearsTheTableCannotHold",
                   {"summer", "Popr/Odd"},
                   {"; popr summer table of Popr/Odd from the time zone database popr-test, written",
                    ";   by: popr-tzdb summer Popr/Odd", SummerColumns, SummerColumns2, "",
                    "; 1995 not written: 2 summer periods begin or end in the year; a block holds", ";   one", "",
                    "; 1996 not written: a saving of 0:30 is not a whole number of hours", "",
                    "; 1997 not written: the switch at 06.04.1997 02:00:30 is not on a whole minute", "",
                    "; 1998 not written: the saving changes within a summer period (1 and 2 hours)", "", "1999",
                    "1", "04.04.1999 02:00", "03.10.1999 02:00"},
                   "popr-tzdb: Popr/Odd 1995 not written: 2 summer periods begin or end in the year; a block "
                   "holds one\n"
                   "popr-tzdb: Popr/Odd 1996 not written: a saving of 0:30 is not a whole number of hours\n"
                   "popr-tzdb: Popr/Odd 1997 not written: the switch at 06.04.1997 02:00:30 is not on a whole "
                   "minute\n"
                   "popr-tzdb: Popr/Odd 1998 not written: the saving changes within a summer period (1 and 2 "
                   "hours)\n",
                   {{1999, 1, {4, 4, 1999, 2, 0, false}, {3, 10, 1999, 2, 0, false}}}},
        // popr reads the dates before its calendar turns Gregorian as Julian.
        SummerCase{"YearsBeforeTheGregorianCalendar",
                   {"summer", "--from", "1581", "--to", "1583", "Popr/Early"},
                   {"; popr summer table of Popr/Early from the time zone database popr-test,",
                    ";   written by: popr-tzdb summer --from 1581 --to 1583 Popr/Early", SummerColumns,
                    SummerColumns2, "",
                    "; 1581 not written: popr reads the dates of the years 1583 to 3999 only as the",
                    ";   database means them", "",
                    "; 1582 not written: popr reads the dates of the years 1583 to 3999 only as the",
                    ";   database means them", "", "1583", "1", "01.05.1583 02:00", "01.09.1583 02:00"},
                   "popr-tzdb: Popr/Early 1581 not written: popr reads the dates of the years 1583 to 3999 "
                   "only as the database means them\n"
                   "popr-tzdb: Popr/Early 1582 not written: popr reads the dates of the years 1583 to 3999 "
                   "only as the database means them\n",
                   {{1583, 1, {1, 5, 1583, 2, 0, false}, {1, 9, 1583, 2, 0, false}}}},
        // CCTZ walks the transitions of a rule that goes on only 400 years
        // past the compiled files' last: the later years are one comment.
        SummerCase{"PastTheLibrarysWalk",
                   {"summer", "--from", "2437", "--to", "2439", "Popr/North"},
                   {"; popr summer table of Popr/North from the time zone database popr-test,",
                    ";   written by: popr-tzdb summer --from 2437 --to 2439 Popr/North", SummerColumns,
                    SummerColumns2, "", "2437", "1", "29.03.2437 02:00 LASTSUNDAY", "25.10.2437 03:00 LASTSUNDAY",
                    "", "; 2438 not written: CCTZ gives the switches of this zone up to 2437 only: the",
                    ";   years 2438 to 2439 are not written"},
                   "popr-tzdb: Popr/North 2438 not written: CCTZ gives the switches of this zone up to 2437 "
                   "only: the years 2438 to 2439 are not written\n",
                   {{2437, 1, {29, 3, 2437, 2, 0, true}, {25, 10, 2437, 3, 0, true}}}},
        SummerCase{"NoSummerTime",
                   {"summer", "Popr/Shift"},
                   {"; popr summer table of Popr/Shift from the time zone database popr-test,",
                    ";   written by: popr-tzdb summer Popr/Shift", SummerColumns, SummerColumns2},
                   "popr-tzdb: Popr/Shift has no summer time from 1970 to 2037\n",
                   {}}),
    CaseName<SummerCase>);

// Without tzdata.zi the saving must be given; the switches still come
// from the compiled files.
TEST(SummerTablesWithoutSource, TakeTheSavingGiven) {
  // A saving of 2 is asked for although Popr/North's own is 1 hour, so the value line can only
  // come from the option. The switches stay at 02:00 and 03:00 as in the LastSundays case, since
  // they come from the compiled files, and the heading names no database.
  TzdbRun run = Tzdb({"summer", "--saving", "2", "--from", "1981", "--to", "1981", "Popr/North"}, Db::Bare);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, Lines({"; popr summer table of Popr/North from the time zone database, written by:",
                            ";   popr-tzdb summer --saving 2 --from 1981 --to 1981 Popr/North", SummerColumns,
                            SummerColumns2, "", "1981", "2", "29.03.1981 02:00 LASTSUNDAY",
                            "25.10.1981 03:00 LASTSUNDAY"}));
  // With the saving given, the absence of tzdata.zi is not worth a message.
  EXPECT_EQ(run.err, "");
}

// A run that must fail. In these cases status 1 goes with a zone that is unknown or cannot be put
// into the table, and status 2 with a mistake in the command line or a database that is not there
// or has no source.
struct ErrorCase {
  const char* name;
  std::vector<std::string> args;
  Db db;
  int status;
  // Only the first line of standard error, with its line end. DIR stands for the directory of the
  // case's database, which is known only when the test runs.
  std::string err;
  friend void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }
};

class Errors : public testing::TestWithParam<ErrorCase> {};

// Every mistake is said on standard error, and nothing of a table is written.
TEST_P(Errors, SayWhyAndWriteNothing) {
  // One case may hold a good zone before the bad one, as UnknownZone does with Popr/Shift, so the
  // empty output also shows that no part of a table was written before the mistake was found.
  const ErrorCase& c = GetParam();
  TzdbRun run = Tzdb(c.args, c.db);
  EXPECT_EQ(run.status, c.status);
  std::string err = c.err;
  size_t dir = err.find("DIR");
  // Only the first DIR is replaced. The message of the MissingDatabase case has a second one
  // inside TZDIR, the name of the variable, which has to stay as it is.
  if (dir != std::string::npos) err.replace(dir, 3, testkit::DatabaseDir(c.db));
  // Compares up to and including the first line end, as a hint about the help may follow. Were
  // there no line end at all, find gives npos, npos + 1 wraps to 0, and the empty string then
  // fails against the expected line.
  EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), err);
  EXPECT_EQ(run.out, "");
}

// The first line of the help. The tests compare it as a prefix, so the rest of the help can change
// without touching them.
const char* const UsageLine = "Usage: popr-tzdb zones [--tzn] [--since YEAR] ZONE...\n";

// The numbers stand just outside their ranges: 0 and 10000 around the years 1 to 9999, and 128
// past the largest saving. The advice in TznNeedsWholeHours can be traced too: Popr/Shift changes
// to 2 hours on 02.05.1924, so 1925 is the first year that begins with a whole offset.
INSTANTIATE_TEST_SUITE_P(
    Cases, Errors,
    testing::Values(
        ErrorCase{"UnknownZone", {"zones", "Popr/Shift", "Popr/Nowhere"}, Db::Private, 1,
                  "popr-tzdb: unknown zone Popr/Nowhere (popr-tzdb list shows the zones)\n"},
        ErrorCase{"UnknownZoneInSummer", {"summer", "Popr/Nowhere"}, Db::Private, 1,
                  "popr-tzdb: unknown zone Popr/Nowhere: no compiled file DIR/Popr/Nowhere that CCTZ can read\n"},
        ErrorCase{"TznNeedsWholeHours", {"zones", "--tzn", "Popr/North", "Popr/Shift"}, Db::Private, 1,
                  "popr-tzdb: Popr/Shift: the standard offset 2:30:17 (2.504722 hours, at the zone's start) is "
                  "not a whole number of hours, which a TZN table needs (write TMZ, or leave out the history "
                  "before 1925 with --since 1925)\n"},
        ErrorCase{"TznHalfHourAfterSince", {"zones", "--tzn", "--since", "1950", "Popr/Half"}, Db::Private, 1,
                  "popr-tzdb: Popr/Half: the standard offset 5:30 (5.5 hours, on 01.01.1950) is not a whole "
                  "number of hours, which a TZN table needs (write TMZ: the zone's offset is not whole hours to "
                  "this day)\n"},
        ErrorCase{"ChangeBeforeTheGregorianDates", {"zones", "Popr/Early"}, Db::Private, 1,
                  "popr-tzdb: Popr/Early: its change on 01.01.1500 cannot be written: popr reads the dates "
                  "from 15.10.1582 to 31.12.3999 only as the database means them (--since YEAR leaves out "
                  "earlier changes)\n"},
        ErrorCase{"DotDot", {"zones", "Popr/../Popr/Shift"}, Db::Private, 2,
                  "popr-tzdb: \"Popr/../Popr/Shift\" is not a zone name: a zone name has no \"..\" in it\n"},
        ErrorCase{"AbsolutePath", {"summer", "/etc/localtime"}, Db::Private, 2,
                  "popr-tzdb: \"/etc/localtime\" is not a zone name: a zone is named relative to the database, "
                  "not by an absolute path\n"},
        ErrorCase{"MissingDatabase", {"zones", "Popr/Shift"}, Db::Missing, 2,
                  "popr-tzdb: DIR: no time zone database here (TZDIR names another; Debian's tzdata package "
                  "installs it)\n"},
        ErrorCase{"ZonesWithoutSource", {"zones", "Popr/Shift"}, Db::Bare, 2,
                  "popr-tzdb: DIR/tzdata.zi: no such file: the standard offsets cannot be read exactly from "
                  "the compiled files alone, so no zones table is made\n"},
        ErrorCase{"SummerWithoutSourceOrSaving", {"summer", "Popr/North"}, Db::Bare, 2,
                  "popr-tzdb: DIR/tzdata.zi: no such file: without the standard offsets of the source the "
                  "saving is not known (give it with --saving HOURS)\n"},
        ErrorCase{"ListWithoutSource", {"list"}, Db::Bare, 2, "popr-tzdb: DIR/tzdata.zi: no such file: no zones to list\n"},
        ErrorCase{"YearZero", {"zones", "--since", "0", "Popr/Shift"}, Db::Private, 2,
                  "popr-tzdb: --since takes a whole number from 1 to 9999, not \"0\"\n"},
        ErrorCase{"YearPast9999", {"summer", "--to", "10000", "Popr/North"}, Db::Private, 2,
                  "popr-tzdb: --to takes a whole number from 1 to 9999, not \"10000\"\n"},
        ErrorCase{"YearNotANumber", {"summer", "--from=19x0", "Popr/North"}, Db::Private, 2,
                  "popr-tzdb: --from takes a whole number from 1 to 9999, not \"19x0\"\n"},
        ErrorCase{"FromAfterTo", {"summer", "--from", "2000", "--to", "1999", "Popr/North"}, Db::Private, 2,
                  "popr-tzdb: --from 2000 is after --to 1999\n"},
        ErrorCase{"SavingOutOfRange", {"summer", "--saving", "128", "Popr/North"}, Db::Private, 2,
                  "popr-tzdb: --saving takes a whole number from -128 to 127, not \"128\"\n"},
        ErrorCase{"OptionWithoutValue", {"zones", "Popr/Shift", "--since"}, Db::Private, 2,
                  "popr-tzdb: option '--since' needs a value\n"},
        ErrorCase{"ValueForAFlag", {"zones", "--tzn=1", "Popr/Shift"}, Db::Private, 2,
                  "popr-tzdb: option '--tzn' takes no value\n"},
        ErrorCase{"UnknownOption", {"zones", "--tmz", "Popr/Shift"}, Db::Private, 2,
                  "popr-tzdb: unknown option '--tmz'\n"},
        ErrorCase{"NoZone", {"zones", "--tzn"}, Db::Private, 2, "popr-tzdb: zones needs at least one ZONE\n"},
        ErrorCase{"TwoSummerZones", {"summer", "Popr/North", "Popr/South"}, Db::Private, 2,
                  "popr-tzdb: summer needs one ZONE\n"},
        ErrorCase{"ListOperand", {"list", "Popr"}, Db::Private, 2, "popr-tzdb: list takes no operands\n"},
        ErrorCase{"NoCommand", {}, Db::Private, 2, "popr-tzdb: a command is missing\n"},
        ErrorCase{"UnknownCommand", {"zone", "Popr/Shift"}, Db::Private, 2, "popr-tzdb: no command zone\n"}),
    CaseName<ErrorCase>);

// Compares the whole of standard error, because the Errors cases look at the first line only and
// would not notice if the hint went missing. Asking for help after a command must succeed even
// though its ZONE is not given.
TEST(TzdbUsage, MistakesPointToTheHelp) {
  TzdbRun run = Tzdb({"zones"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "popr-tzdb: zones needs at least one ZONE\nTry 'popr-tzdb --help' for more information.\n");
  TzdbRun help = Tzdb({"summer", "-h"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.compare(0, std::string(UsageLine).size(), UsageLine), 0) << help.out;
}

// With --tzn every zone that the table cannot hold is named, each with what
// would let it hold the zone, and nothing is written.
TEST(TzdbUsage, TznNamesEveryZoneItCannotHold) {
  // One zone of each sort: Popr/Shift fits after a later start, Popr/North fits as it is and so
  // gets no message, Popr/Half fits from no year on, and Popr/Nowhere does not exist. The messages
  // keep the order of the arguments, and an early one does not stop the later zones from being
  // looked at.
  TzdbRun run = Tzdb({"zones", "--tzn", "Popr/Shift", "Popr/North", "Popr/Half", "Popr/Nowhere"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "popr-tzdb: Popr/Shift: the standard offset 2:30:17 (2.504722 hours, at the zone's start) is "
            "not a whole number of hours, which a TZN table needs (write TMZ, or leave out the history "
            "before 1925 with --since 1925)\n"
            "popr-tzdb: Popr/Half: the standard offset 5:53:28 (5.891111 hours, at the zone's start) is "
            "not a whole number of hours, which a TZN table needs (write TMZ: the zone's offset is not "
            "whole hours to this day)\n"
            "popr-tzdb: unknown zone Popr/Nowhere (popr-tzdb list shows the zones)\n");
}

// The link Popr/Alias stands among the zones in the one alphabetical list, without a mark that it
// is a link.
TEST(List, NamesEveryZoneAndLink) {
  TzdbRun run = Tzdb({"list"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "Popr/Alias\nPopr/Early\nPopr/Half\nPopr/Many\nPopr/Negative\nPopr/North\nPopr/Odd\nPopr/Shift\n"
            "Popr/South\n");
  EXPECT_EQ(run.err, "");
}

// Help and version that are asked for are results, not mistakes: status 0, and nothing on standard
// error. The version text is built from the constant the programs share, so a new version does not
// break the test.
TEST(HelpAndVersion, GoToStandardOutput) {
  TzdbRun help = Tzdb({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.compare(0, std::string(UsageLine).size(), UsageLine), 0) << help.out;
  EXPECT_EQ(help.err, "");
  TzdbRun version = Tzdb({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("popr-tzdb ") + Version + "\n");
}

// The built program is the same function behind a main.
TEST(Program, WritesTheTableOnStandardOutput) {
  testkit::TempDir ws;
  std::string expected = Tzdb({"zones", "Popr/Shift"}).out;  // sets TZDIR for the process too
  testkit::RunResult run = testkit::RunProcess(POPR_TZDB_BINARY, {"zones", "Popr/Shift"}, ws.Dir());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.console, expected);
  // A refusal has to come through main as well: status 1, and nothing on standard output.
  // Popr/Shift begins at 2:30:17, which TZN cannot hold.
  run = testkit::RunProcess(POPR_TZDB_BINARY, {"zones", "--tzn", "Popr/Shift"}, ws.Dir());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.console, "");
}

// The machine's own database, for a few well-known zones: the tables are
// made, popr-check finds nothing in them, and they compile.
TEST(InstalledDatabase, WellKnownZonesCompile) {
  // The skip ends the test here, so a machine without the source file reports it as skipped
  // instead of failed.
  if (access("/usr/share/zoneinfo/tzdata.zi", R_OK) != 0) GTEST_SKIP() << "no /usr/share/zoneinfo/tzdata.zi";
  // The order matters further down, where the first record is read as Moscow's and the second as
  // Kolkata's.
  const std::vector<std::string> zones = {"Europe/Moscow", "Asia/Kolkata", "America/St_Johns", "Australia/Sydney"};
  std::vector<std::string> args = {"zones"};
  args.insert(args.end(), zones.begin(), zones.end());
  TzdbRun table = Tzdb(args, Db::System);
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_EQ(table.err, "");
  // Used for popr-check alone. The summer table is written anew under the same name for each zone,
  // while popr runs in directories of its own.
  testkit::TempDir checked;
  checked.Write("zones.txt", table.out);
  testkit::RunResult check = testkit::RunProcess(POPR_CHECK_BINARY, {"zones.txt"}, checked.Dir());
  EXPECT_EQ(check.exitCode, 0) << check.console;
  for (const std::string& zone : zones) {
    TzdbRun summer = Tzdb({"summer", zone}, Db::System);
    ASSERT_EQ(summer.status, 0) << summer.err;
    checked.Write("summer.txt", summer.out);
    check = testkit::RunProcess(POPR_CHECK_BINARY, {"--summer", "summer.txt"}, checked.Dir());
    EXPECT_EQ(check.exitCode, 0) << zone;
    Compiled compiled = CompileWithPopr(table.out, summer.out);
    EXPECT_EQ(compiled.exitCode, 0) << compiled.console;
    // The four plus signs must stand together and run up to the line end. A limit message would
    // come between the heading and the plus signs, so this also shows that no zone filled its
    // record.
    EXPECT_NE(compiled.console.find("Compile Zones: ++++\r\n"), std::string::npos) << compiled.console;
    EXPECT_EQ(compiled.zoneRecords.size(), 4 * TmzZone::Size);
    // Only a lower bound, the two sentinels, because the number of year records depends on the
    // zone and on the installed database. A zone without summer time in the default years has just
    // these two.
    EXPECT_GE(compiled.summerRecords.size(), 2 * YearRecord::Size);
  }
  // Facts of the history that no new version of the database will change.
  uint8_t raw[TmzZone::Size];
  TmzZone moscow, kolkata;
  // Compiled once more without a summer table, as the results of the loop are gone with its scope.
  Compiled compiled = CompileWithPopr(table.out);
  std::memcpy(raw, compiled.zoneRecords.data(), TmzZone::Size);
  DecodeRecord(raw, moscow);
  std::memcpy(raw, compiled.zoneRecords.data() + TmzZone::Size, TmzZone::Size);
  DecodeRecord(raw, kolkata);
  EXPECT_EQ(moscow.At(1).correction, Hours(9017));  // local mean time, 2:30:17
  bool moscow2014 = false;
  for (int k = 2; k <= TmzZone::Entries; ++k) {
    // The change is looked up by its day, since its place in the record depends on how many
    // earlier changes the database lists. The search starts at entry 2, because entry 1 is the
    // offset from the start and not a change.
    if (moscow.At(k).day == Day(26, 10, 2014)) moscow2014 = moscow.At(k).correction == 3.0f;
  }
  EXPECT_TRUE(moscow2014);
  EXPECT_EQ(kolkata.At(1).correction, Hours(21208));  // local mean time, 5:53:28
  bool kolkata55 = false;
  // Once true the result stays true, so the loop asks whether any change leads to 5.5 hours,
  // whatever its date or place. A half is exact in a single, which makes the plain comparison
  // good.
  for (int k = 2; k <= TmzZone::Entries; ++k) kolkata55 = kolkata55 || kolkata.At(k).correction == 5.5f;
  EXPECT_TRUE(kolkata55);
}

// popr-tzdb and popr-check agree on every table popr-tzdb makes from the
// installed database: each zone's TMZ and TZN zones table alone, all zones
// in one table of each format, and each zone's summer table at the default
// years. popr-check finds nothing in them but notes. Every run makes its
// table, but a TZN table of a zone whose offset is not whole hours, which
// popr-tzdb refuses as its manual says, naming the zone and the offset.
TEST(InstalledDatabase, PoprCheckFindsNothingInAnyTable) {
  // Needs the installed source file, like the test before it, and is skipped without it.
  if (access("/usr/share/zoneinfo/tzdata.zi", R_OK) != 0) GTEST_SKIP() << "no /usr/share/zoneinfo/tzdata.zi";
  TzdbRun list = Tzdb({"list"}, Db::System);
  ASSERT_EQ(list.status, 0) << list.err;
  std::vector<std::string> zones;
  std::istringstream names(list.out);
  // The list has one name to a line, links included, so a link is put through the same tables as
  // the zone it points to.
  for (std::string name; std::getline(names, name);) zones.push_back(name);
  ASSERT_GT(zones.size(), 300u);
  testkit::TempDir dir;
  // Checks a finished table inside the test process, which spares starting a program for each of
  // the many tables. Each call writes over the same t.txt. The read error is checked apart from
  // the diagnostics, so that a table that was not read cannot pass for one without findings. Notes
  // are let through; a diagnostic of another severity fails with the arguments that made the
  // table.
  auto expectSilent = [&](const std::vector<std::string>& args, const TzdbRun& table, TableKind kind) {
    std::string path = dir.Write("t.txt", table.out);
    check::TableReport report = check::CheckTable(path, kind);
    EXPECT_EQ(report.readError, 0);
    for (const check::Diagnostic& d : report.diagnostics) {
      EXPECT_EQ(d.severity, check::Severity::Note)
          << testing::PrintToString(args) << ": " << check::FormatDiagnostic("t.txt", d);
    }
  };
  // For the runs that must give a table. If one fails, its status is the finding, and the output
  // is not checked on top of it.
  auto expectMade = [&](const std::vector<std::string>& args, TableKind kind) {
    TzdbRun table = Tzdb(args, Db::System);
    EXPECT_EQ(table.status, 0) << testing::PrintToString(args) << ": " << table.err;
    if (table.status == 0) expectSilent(args, table, kind);
  };
  // These two grow into the command lines for the tables of all zones, and begin with the command
  // and its option, so their size is not the number of zones.
  std::vector<std::string> allTmz = {"zones"}, allTzn = {"zones", "--tzn"};
  for (const std::string& zone : zones) {
    SCOPED_TRACE(zone);
    expectMade({"zones", zone}, TableKind::Zones);
    expectMade({"summer", zone}, TableKind::Summer);
    allTmz.push_back(zone);
    std::vector<std::string> tznArgs = {"zones", "--tzn", zone};
    TzdbRun tzn = Tzdb(tznArgs, Db::System);
    // Only a zone that TZN accepted by itself joins the common table, because a single refused
    // zone would make the whole run fail with nothing written.
    if (tzn.status == 0) {
      expectSilent(tznArgs, tzn, TableKind::Zones);
      allTzn.push_back(zone);
      continue;
    }
    EXPECT_EQ(tzn.status, 1);
    EXPECT_EQ(tzn.out, "");
    // rfind with position 0 can match only at the very beginning, so this asks whether the message
    // starts with the program, the zone and the offset.
    EXPECT_EQ(tzn.err.rfind("popr-tzdb: " + zone + ": the standard offset ", 0), 0u) << tzn.err;
    EXPECT_NE(tzn.err.find(" is not a whole number of hours, which a TZN table needs ("),
              std::string::npos)
        << tzn.err;
    // One line end means one message: a single zone was given, and a refusal for its offset brings
    // no hint about the help.
    EXPECT_EQ(std::count(tzn.err.begin(), tzn.err.end(), '\n'), 1) << tzn.err;
  }
  // The zones that TZN holds make one table too.
  ASSERT_GT(allTzn.size(), 2u);
  // Tables with this many zones also test the numbering and spacing between zones, which the
  // single tables above do not reach.
  expectMade(allTmz, TableKind::Zones);
  expectMade(allTzn, TableKind::Zones);
}

}  // namespace
}  // namespace popr
