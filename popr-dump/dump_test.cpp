// popr-dump as a user runs it: the three forms on small record files built
// by hand, the names, the command line, bad record files and closed output.

#include "popr-dump/dump.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "cli/version.h"
#include "tests/support/capture.h"
#include "tests/support/cases.h"
#include "tests/support/descriptors.h"
#include "tests/support/fault_fake.h"
#include "tests/support/files.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"
#include "translator/driver.h"

namespace popr::dump {
namespace {

using namespace testkit;

// popr-dump in-process, both streams captured: its standard output on outFd
// when one is given.
testkit::StreamsResult Dump(const std::vector<std::string>& args, int outFd = -1) {
  return testkit::RunCompanion(RunDump, "popr-dump", args, outFd);
}

// popr in-process in dir, its console discarded; the exit code.
[[maybe_unused]] int Popr(const std::string& dir, const std::vector<std::string>& args) {
  // popr writes its results, such as popr_N.tzn, into the current directory, so the run has to
  // take place inside dir.
  testkit::WorkingDir in(dir);
  return testkit::CaptureProgram(RunPopr, args).exitCode;
}

// Day numbers as the records hold them. From Jan2010, 86 days on is 28 March and 303 days on is 31
// October, both the last Sunday of their month, so the LASTSUNDAY flags of the records below fit;
// 365 days on is 1 January 2011.
constexpr int32_t Apr1981 = 44695;
constexpr int32_t Jan2010 = 55197, Mar2010 = 55283, Oct2010 = 55500, Jan2011 = 55562;

// Two TMZ zones: dated changes with a bad date, a negative zero and a value
// that needs eight digits; and a zone with only its first value.
std::string TwoTmzZones() {
  // The fourth entry has the latest date but a value other than 0, so it still counts as used,
  // unlike the filling after it, which has the latest date and 0.
  return TmzRecord({{Earliest, 3}, {Apr1981, 4}, {-1, -0.0f}, {Latest, 2.0166667f}}) +
         TmzRecord({{Earliest, 5.5f}});
}

// The opening record, a year, a block with a bad year, date and time, and
// the closing record.
std::string FourSummerRecords() {
  // The arguments run: day of the year, value, then day, seconds and LASTSUNDAY flag for the
  // summer switch and again for the winter switch. So 7200 and 10800 are 02:00 and 03:00.
  return OpeningRecord() + SomRecord(Jan2010, 1, Mar2010, 7200, 1, Oct2010, 10800, 1) +
         SomRecord(-1, -5, -1, -1, 0, Jan2011, 0, 0) + ClosingRecord();
}

class DumpFiles : public ::testing::Test {
 protected:
  // Returns the full path, which the tests pass to popr-dump and which its messages then repeat.
  std::string Write(const std::string& name, const std::string& bytes) {
    WriteFile(dir_.Path(name), bytes);
    return dir_.Path(name);
  }
  // The message text with the directory taken out of the file names.
  std::string Local(const std::string& text) {
    std::string out = text;
    // Takes out each occurrence, since a message can name two files. Every round shortens the
    // text, so the loop ends.
    for (size_t at; (at = out.find(dir_.Dir() + "/")) != std::string::npos;) {
      out.erase(at, dir_.Dir().size() + 1);
    }
    return out;
  }
  TempDir dir_;
};

// The names table has two zones and the summer file four records, yet standard error stays empty:
// the count is compared for zone files only. The extension .SOM checks that letter case does not
// matter.
TEST_F(DumpFiles, ListingShowsUsedEntriesAndSummarisesTheRest) {
  std::string names = Write("zones.txt", "TMZ\r\n#1 Moscow\r\n3\r\n\r\n#2 Kolkata\r\n5.5\r\n");
  std::string tmz = Write("a.tmz", TwoTmzZones());
  std::string som = Write("a.SOM", FourSummerRecords());
  std::string tzn = Write("a.tzn", TznRecord({{Earliest, -128}, {Apr1981, 127}}));
  StreamsResult ran = Dump({"--names", names, tmz, som});
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.err, "");
  // A TMZ record has 20 entries; those after the last used one share a single line, 5-20 in the
  // first zone and 2-20 in the second. An empty line parts the two files.
  EXPECT_EQ(Local(ran.out),
            "a.tmz: 2 TMZ zone records of 160 bytes\n"
            "record  entry         day  date                 value\n"
            "     1      1    -2399270  earliest                 3  1 Moscow\n"
            "     1      2       44695  01.04.1981               4\n"
            "     1      3          -1  bad date                -0\n"
            "     1      4      782028  latest           2.0166667\n"
            "     1   5-20      782028  latest                   0  unused\n"
            "     2      1    -2399270  earliest               5.5  2 Kolkata\n"
            "     2   2-20      782028  latest                   0  unused\n"
            "\n"
            "a.SOM: 4 summer records of 23 bytes\n"
            "record  kind     year        value  summer switch                    winter switch\n"
            "     1  opening  earliest        0  earliest    00:00:00             earliest    00:00:00\n"
            "     2  year     2010            1  28.03.2010  02:00:00 LASTSUNDAY  31.10.2010  03:00:00 LASTSUNDAY\n"
            "     3  year     bad date       -5  bad date    bad time             01.01.2011  00:00:00\n"
            "     4  closing  latest          0  latest      23:59:59             latest      23:59:59\n");
  // A TZN record has 10 entries with a signed byte for the value, and -128 and 127 are the ends of
  // its range.
  StreamsResult tznListing = Dump({tzn});
  EXPECT_EQ(Local(tznListing.out),
            "a.tzn: 1 TZN zone record of 50 bytes\n"
            "record  entry         day  date                 value\n"
            "     1      1    -2399270  earliest              -128\n"
            "     1      2       44695  01.04.1981             127\n"
            "     1   3-10      782028  latest                   0  unused\n");
}

// The page of --html comes beside the listing, which stays as it is: a
// chart for each zone named as the listing names it, one for the summer
// records; none when a file cannot be read, and a page that cannot be
// written is trouble.
TEST_F(DumpFiles, HtmlDrawsEachZoneAndTheSummerRecords) {
  std::string names = Write("zones.txt", "TMZ\r\n#1 Moscow\r\n3\r\n\r\n#2 Kolkata\r\n5.5\r\n");
  std::string tmz = Write("a.tmz", TwoTmzZones());
  std::string som = Write("a.som", FourSummerRecords());
  std::string page = dir_.Path("page.html");
  // The same run without --html gives the text that the run with it must match byte for byte.
  StreamsResult plain = Dump({"--names", names, tmz, som});
  StreamsResult drawn = Dump({"--names", names, "--html", page, tmz, som});
  EXPECT_EQ(drawn.status, 0);
  EXPECT_EQ(drawn.err, "");
  EXPECT_EQ(drawn.out, plain.out);
  std::string html = dir_.Read("page.html");
  // Counts the places where part occurs in the page; searching on from at + 1 finds each start
  // once.
  auto count = [&](const std::string& part) {
    size_t n = 0;
    for (size_t at = html.find(part); at != std::string::npos; at = html.find(part, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("<svg class=\"zone-chart\""), 2u);
  EXPECT_EQ(count("<svg class=\"summer-chart\""), 1u);
  EXPECT_NE(html.find(">Moscow: corrections over the years</title>"), std::string::npos);
  EXPECT_NE(html.find(">Kolkata: corrections over the years</title>"), std::string::npos);
  // Moscow's entries of the earliest date and 1981 are drawn; neither the
  // bad date nor the latest date, which holds for its one day at the end.
  // Kolkata has its one.
  EXPECT_EQ(count("<line class=\"step new\""), 2u + 1u);
  // The year with the bad year and date has no bar.
  EXPECT_EQ(count("<rect class=\"period new\""), 1u);

  std::string other = dir_.Path("other.html");
  // The first file is good and the second missing: one unreadable file is enough for no page at
  // all.
  StreamsResult missing = Dump({"--html", other, tmz, dir_.Path("none.tmz")});
  EXPECT_EQ(missing.status, 2);
  EXPECT_FALSE(dir_.Exists("other.html"));
  // The page's name is a directory, so the zones are read well and the writing of the page is what
  // fails.
  StreamsResult folder = Dump({"--html", dir_.Dir(), tmz});
  EXPECT_EQ(folder.status, 2);
  EXPECT_EQ(folder.err, "popr-dump: " + dir_.Dir() + ": Is a directory\n");
}

TEST_F(DumpFiles, JsonHasEveryEntryAndEverySummerRecord) {
  // The first header has quotes and a backslash, which JSON must escape; the second has bytes
  // beyond ASCII, which must come out as UTF-8.
  std::string names = Write("zones.txt", "TMZ\r\n#1 \"Moscow\"\\\r\n3\r\n#2 \x8C\xAE\xE1\xAA\xA2\xA0\r\n5.5\r\n");
  std::string tmz = Write("a.tmz", TwoTmzZones());
  StreamsResult zones = Dump({"--json", "--names", names, tmz});
  EXPECT_EQ(zones.status, 0);
  EXPECT_EQ(zones.err, "");
  std::string file = "{\"file\":\"" + tmz + "\",\"record\":";
  // The four used entries of record 1. Dates that are bad, earliest or latest have null for the
  // date and keep their number in day, and the negative zero keeps its sign.
  std::string expected =
      file + "1,\"name\":\"1 \\\"Moscow\\\"\\\\\",\"entry\":1,\"day\":-2399270,\"date\":null,\"value\":3,\"used\":true}\n" +
      file + "1,\"name\":\"1 \\\"Moscow\\\"\\\\\",\"entry\":2,\"day\":44695,\"date\":\"01.04.1981\",\"value\":4,\"used\":true}\n" +
      file + "1,\"name\":\"1 \\\"Moscow\\\"\\\\\",\"entry\":3,\"day\":-1,\"date\":null,\"value\":-0,\"used\":true}\n" +
      file + "1,\"name\":\"1 \\\"Moscow\\\"\\\\\",\"entry\":4,\"day\":782028,\"date\":null,\"value\":2.0166667,\"used\":true}\n";
  // Entries 5 to 20 fill the record. Unlike the listing, JSON gives each of them a line of its
  // own, marked as not used.
  for (int k = 5; k <= 20; ++k) {
    expected += file + "1,\"name\":\"1 \\\"Moscow\\\"\\\\\",\"entry\":" + std::to_string(k) +
                ",\"day\":782028,\"date\":null,\"value\":0,\"used\":false}\n";
  }
  // The second header is in code page 866.
  expected += file + "2,\"name\":\"2 Москва\",\"entry\":1,\"day\":-2399270,\"date\":null,\"value\":5.5,\"used\":true}\n";
  ASSERT_EQ(zones.out.substr(0, expected.size()), expected);
  // Two records of 20 entries make 40 lines; the comparison above covers the first 21 of them, and
  // this one the number of the rest.
  EXPECT_EQ(std::count(zones.out.begin(), zones.out.end(), '\n'), 40);

  std::string som = Write("a.som", FourSummerRecords());
  StreamsResult summer = Dump({"--json", som});
  EXPECT_EQ(summer.status, 0);
  file = "{\"file\":\"" + som + "\",\"record\":";
  // Seconds and days are given as the record holds them, so the bad time stays -1 and the closing
  // record's 23:59:59 is 86399. Only the dates that can be written as such get a text.
  EXPECT_EQ(summer.out,
            file + "1,\"kind\":\"opening\",\"year_day\":-2399270,\"value\":0,"
                   "\"summer\":{\"day\":-2399270,\"date\":null,\"seconds\":0,\"lastsunday\":false},"
                   "\"winter\":{\"day\":-2399270,\"date\":null,\"seconds\":0,\"lastsunday\":false}}\n" +
            file + "2,\"kind\":\"year\",\"year_day\":55197,\"value\":1,"
                   "\"summer\":{\"day\":55283,\"date\":\"28.03.2010\",\"seconds\":7200,\"lastsunday\":true},"
                   "\"winter\":{\"day\":55500,\"date\":\"31.10.2010\",\"seconds\":10800,\"lastsunday\":true}}\n" +
            file + "3,\"kind\":\"year\",\"year_day\":-1,\"value\":-5,"
                   "\"summer\":{\"day\":-1,\"date\":null,\"seconds\":-1,\"lastsunday\":false},"
                   "\"winter\":{\"day\":55562,\"date\":\"01.01.2011\",\"seconds\":0,\"lastsunday\":false}}\n" +
            file + "4,\"kind\":\"closing\",\"year_day\":782028,\"value\":0,"
                   "\"summer\":{\"day\":782028,\"date\":null,\"seconds\":86399,\"lastsunday\":false},"
                   "\"winter\":{\"day\":782028,\"date\":null,\"seconds\":86399,\"lastsunday\":false}}\n");
}

TEST_F(DumpFiles, SourceIsTheTableThatMakesTheRecords) {
  std::string tmz = Write("a.tmz", TwoTmzZones());
  StreamsResult zones = Dump({"--source", tmz});
  EXPECT_EQ(zones.status, 0);
  // A zone without a name gets its record number as header. The latest date is written out as
  // 31.12.3999, the negative zero as -0, and the unused entries are left out.
  EXPECT_EQ(Local(zones.out),
            "TMZ\r\n; decompiled from a.tmz\r\n"
            "\r\n#1\r\n3\r\n01.04.1981\r\n4\r\nbad date\r\n-0\r\n31.12.3999\r\n2.0166667\r\n"
            "\r\n#2\r\n5.5\r\n");
  std::string names = Write("zones.txt", "#first\r\n-1\r\n");
  std::string tzn = Write("a.tzn", TznRecord({{Earliest, -128}, {Apr1981, 127}}));
  // With --names the header is the table's own text, #first, in place of #1.
  StreamsResult tznSource = Dump({"--source", "--names", names, tzn});
  EXPECT_EQ(Local(tznSource.out),
            "TZN\r\n; decompiled from a.tzn\r\n\r\n#first\r\n-128\r\n01.04.1981\r\n127\r\n");
  std::string som = Write("a.som", FourSummerRecords());
  StreamsResult summer = Dump({"--source", som});
  EXPECT_EQ(summer.status, 0);
  // The opening and closing records give a remark and no lines of data. The bad time of record 3
  // is written as 24:00, so that the bad record still has a line for each of its fields.
  EXPECT_EQ(Local(summer.out),
            "; decompiled from a.som\r\n"
            "\r\n; record 1: the opening record\r\n"
            "\r\n; record 2\r\n2010\r\n1\r\n28.03.2010 02:00 LASTSUNDAY\r\n31.10.2010 03:00 LASTSUNDAY\r\n"
            "\r\n; record 3\r\nbad year\r\n-5\r\nbad date   24:00\r\n01.01.2011 00:00\r\n"
            "\r\n; record 4: the closing record\r\n");
}

// A name too long for the remark's line, which popr reads up to its 255th
// character, keeps its end there: the table is written, and compiles.
TEST_F(DumpFiles, SourceOfAFileOfALongNameKeepsTheNamesEnd) {
  // The directory, a slash, this name and .tzn make a path of 255 characters, whatever the
  // directory's length. With the 18 characters before it the remark would take 273, so the name
  // has to be cut.
  std::string name(250 - dir_.Dir().size(), 'n');
  std::string longName = Write(name + ".tzn", TznRecord({{Earliest, 3}}));
  StreamsResult dumped = Dump({"--source", longName});
  EXPECT_EQ(dumped.status, 0);
  EXPECT_EQ(dumped.err, "");
  std::string out = Local(dumped.out);
  size_t remark = out.find("; decompiled from ..."), end = out.find("\r\n", remark);
  ASSERT_NE(remark, std::string::npos) << out;
  EXPECT_LE(end - remark, 255u);
  // The 21 is the length of the remark's beginning with its three dots. What follows must equal
  // the same number of characters from the end of the path.
  EXPECT_EQ(longName.substr(longName.size() - (end - remark - 21)), out.substr(remark + 21, end - remark - 21));
  EXPECT_EQ(out.substr(end), "\r\n\r\n#1\r\n3\r\n");
}

// The names are those of the zones popr writes: a first line that is a
// header, headers with empty lines before their values, a value line
// that looks like a header, date lines before the first header, a header
// whose zone popr never writes at the end.
TEST_F(DumpFiles, NamesAreTheHeadersOfTheZonesPoprWrites) {
  std::string table =
      "#one\r\n1\r\n01.01.2000\r\n2\r\n"
      "; #not a header\r\n#\r\n# \r\n"
      "#two\r\n\r\n\r\n3 #not a header either\r\n"
      "x\r\n#three\r\n4\r\n"
      "#never written";
  std::string names = Write("zones.txt", table);
  // popr itself compiles the table, so the names are checked against the zones that it really
  // writes, not against records built by hand.
  ASSERT_EQ(Popr(dir_.Dir(), {"N", "zones.txt"}), 0);
  std::string tzn = dir_.Path("popr_N.tzn");
  // Three zones of 50 bytes: the header at the table's end has made no record. If this fails, the
  // checks below mean nothing, hence the assertion.
  ASSERT_EQ(ReadFile(tzn).size(), 3 * 50u);
  StreamsResult ran = Dump({"--json", "--names", names, tzn});
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.err, "");
  for (const char* name : {"\"name\":\"one\"", "\"name\":\"two\"", "\"name\":\"three\""}) {
    // Three records of 10 entries give 30 lines.
    EXPECT_EQ(std::count(ran.out.begin(), ran.out.end(), '\n'), 30);
    EXPECT_NE(ran.out.find(name), std::string::npos) << name;
  }
  EXPECT_EQ(ran.out.find("never"), std::string::npos);

  // A table that is not the one of the records: the names are given, with
  // a note; a table that cannot be read stops the dump.
  std::string other = Write("other.txt", "TMZ\r\n#only\r\n1\r\n");
  // One zone in the table against three records is only noted; the exit status stays 0.
  StreamsResult mismatch = Dump({"--names", other, tzn});
  EXPECT_EQ(mismatch.status, 0);
  EXPECT_EQ(Local(mismatch.err),
            "popr-dump: popr_N.tzn: 3 zone records, but other.txt gives 1 zones: the names may not "
            "belong to them\n");
  // The empty output shows that the run stops at the names table, before the first line of the
  // record file.
  StreamsResult missing = Dump({"--names", dir_.Path("none.txt"), tzn});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(Local(missing.err), "popr-dump: none.txt: No such file or directory\n");
}

// A bad record file: how it is made, how it is named, and what the dump
// says about it.
struct BadFileCase {
  const char* name;
  const char* file;  // in the test's directory; "" for a path given as is
  std::string bytes;
  std::vector<std::string> args;  // before the file; "FILE" stands for its path
  int status;
  std::string err;  // "F" stands for the file's path
  const char* out;  // a part of the listing, or null
};
// Lets GoogleTest print a failing case by its name.
void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

std::string OneTmz(std::vector<TmzEntry> entries) { return TmzRecord(entries); }

// Each row gives the message in full and, where out is set, a part of the listing. The times sit
// at the edges: 7290 seconds is 02:01:30, a time of day but no whole minute, and 86400 is one more
// than the last second, 86399. A record with several problems has one message, which tells the
// first and counts the others. An empty zones file ends with 0, an empty summer file with 1, since
// that one must have its two outer records.
const BadFileCase badFileCases[] = {
    {"TruncatedZones", "t.tmz", TmzRecord({{Earliest, 1}}) + std::string(10, 'x'), {}, 1,
     "F: 10 bytes after record 1: the size is not a whole number of 160-byte records\n",
     "     1      1    -2399270  earliest                 1"},
    {"ShorterThanOneRecord", "t.tzn", std::string(7, '\0'), {}, 1,
     "F: 7 bytes, less than one 50-byte record\n", "t.tzn: 0 TZN zone records of 50 bytes, and 7 bytes more"},
    {"EntryOneNotEarliest", "e.tmz", OneTmz({{0, 1}}), {}, 1,
     "F: record 1, entry 1, day: entry 1 holds the earliest date (-2399270), not day 0\n",
     "! day: entry 1 holds the earliest date"},
    {"YearZero", "z.tzn", TznRecord({{Earliest, 1}, {-678943, 2}}), {}, 1,
     "F: record 1, entry 2, day: day -678943 is 01.01.0000, and a year field of 0 reads as the current "
     "year\n",
     "! day: day -678943"},
    {"EarliestDateLater", "l.tmz", OneTmz({{Earliest, 1}, {Earliest, 2}, {-100000000, 3}}), {}, 1,
     "F: record 1, entry 2, day: day -2399270 is 01.01.-4710, a year that no four-character year field "
     "gives (and 1 more in this record)\n",
     nullptr},
    {"NaNValue", "n.tmz", OneTmz({{Earliest, 1}, {Apr1981, std::bit_cast<float>(0x7FC00000u)}}), {}, 1,
     "F: record 1, entry 2, value: NaN is not a number\n", "01.04.1981             NaN  ! value"},
    {"InfiniteValue", "i.tmz", OneTmz({{Earliest, -INFINITY}}), {}, 1,
     "F: record 1, entry 1, value: -infinity is not a finite number\n", nullptr},
    {"SummerWithoutOpening", "o.som", SomRecord(Jan2010, 1, Mar2010, 0, 0, Oct2010, 0, 0) + ClosingRecord(), {}, 1,
     "F: record 1: a summer file starts with the opening record, not this one\n", nullptr},
    {"SummerWithoutClosing", "c.som", OpeningRecord() + SomRecord(Jan2010, 1, Mar2010, 0, 0, Oct2010, 0, 0), {}, 1,
     "F: record 2: a summer file ends with the closing record, not this one\n", nullptr},
    {"OpeningAlone", "a.som", OpeningRecord(), {}, 1,
     "F: record 1: a summer file ends with the closing record, not this one\n", "opening"},
    {"EmptySummer", "e.som", "", {}, 1,
     "F: no records: a summer file holds its opening and closing records at least\n",
     "e.som: no summer records"},
    {"SecondsInATime", "s.som", OpeningRecord() + SomRecord(Jan2010, 1, Mar2010, 7290, 0, Oct2010, 0, 0) + ClosingRecord(),
     {}, 1, "F: record 2, summer time: 7290 seconds is not a whole minute\n", "02:01:30"},
    {"TimeBeyondTheDay", "d.som", OpeningRecord() + SomRecord(Jan2010, 1, Mar2010, 0, 0, Oct2010, 86400, 0) + ClosingRecord(),
     {}, 1, "F: record 2, winter time: 86400 seconds is not a time of day\n", "86400 s"},
    {"FlagNeitherZeroNorOne", "f.som", OpeningRecord() + SomRecord(Jan2010, 1, Mar2010, 0, 2, Oct2010, 0, 0) + ClosingRecord(),
     {}, 1, "F: record 2, summer LASTSUNDAY flag: 2 is neither 0 nor 1\n", "flag 2"},
    // A switch wider than its column pushes the next one on by two blanks.
    {"SwitchWiderThanItsColumn", "w.som",
     OpeningRecord() + SomRecord(Jan2010, 1, Mar2010, INT32_MIN, 200, Oct2010, 0, 0) + ClosingRecord(), {}, 1,
     "F: record 2, summer time: -2147483648 seconds is not a time of day (and 1 more in this record)\n",
     "     2  year     2010            1  28.03.2010  -2147483648 s flag 200  31.10.2010  00:00:00             ! "
     "summer time: -2147483648 seconds is not a time of day; summer LASTSUNDAY flag: 200 is neither 0 nor 1\n"},
    {"YearNotAFirstOfJanuary", "y.som", OpeningRecord() + SomRecord(Mar2010, 1, Mar2010, 0, 0, Oct2010, 0, 0) + ClosingRecord(),
     {}, 1, "F: record 2, year: day 55283 is 28.03.2010, not a 1 January\n", "28.03.2010"},
    {"EmptyZones", "e.tmz", "", {}, 0, "", "e.tmz: no zone records (a zones table without zones)"},
    {"KindGivenForAnyName", "zones.bin", TznRecord({{Earliest, 1}}), {"--kind", "TZN"}, 0, "", "TZN zone"},
    {"WrongKindGiven", "z.tzn", TznRecord({{Earliest, 1}}), {"--kind=tmz"}, 1,
     "F: 50 bytes, less than one 160-byte record\n", nullptr},
    {"Missing", "missing.tmz", "", {}, 2, "F: No such file or directory\n", nullptr},
    {"MissingDirectory", "no/such.tmz", "", {}, 2, "F: No such file or directory\n", nullptr},
    {"NullDevice", "", "/dev/null", {"--kind", "tmz"}, 2, "F: a character device, not a record file\n", nullptr},
};

class BadFiles : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(BadFiles, SayWhatIsWrongAndEndWithTheirStatus) {
  const BadFileCase& c = GetParam();
  TempDir dir;
  // A row with an empty file name has its path in bytes, as the one for /dev/null does.
  std::string path = *c.file == 0 ? c.bytes : dir.Path(c.file);
  // The word Missing in a row's name keeps the file from being made, so a new row must carry that
  // word only when its file is to be absent.
  if (*c.file != 0 && std::string(c.name).find("Missing") == std::string::npos) WriteFile(path, c.bytes);
  std::vector<std::string> args = c.args;
  args.push_back(path);
  StreamsResult ran = Dump(args);
  EXPECT_EQ(ran.status, c.status);
  std::string err = c.err.empty() ? "" : "popr-dump: " + c.err;
  // Puts the path in place of the F and keeps the colon. A message in the table must therefore
  // have "F:" in it, or find returns npos and replace throws.
  if (!err.empty()) err.replace(err.find("F:"), 1, path);
  EXPECT_EQ(ran.err, err);
  if (c.out != nullptr) {
    EXPECT_NE(ran.out.find(c.out), std::string::npos) << ran.out;
  }
  // The other forms report the same, and the JSON marks the record.
  StreamsResult json = Dump([&] { auto a = args; a.insert(a.begin(), "--json"); return a; }());
  EXPECT_EQ(json.status, c.status);
  EXPECT_EQ(json.err, err);
  // Problems of one record are worded ": record N" and must show up in that record's JSON too.
  // Leftover bytes and an empty file belong to no record, so they are left out of this check.
  if (c.status == 1 && err.find(": record ") != std::string::npos) {
    EXPECT_NE(json.out.find("\"problem\":"), std::string::npos) << json.out;
  }
  StreamsResult source = Dump([&] { auto a = args; a.insert(a.begin(), "--source"); return a; }());
  EXPECT_EQ(source.status, c.status);
  EXPECT_EQ(source.err, err);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadFiles, ::testing::ValuesIn(badFileCases), CaseName());

// Opening a FIFO to read normally waits until something opens it to write, and nothing does here,
// so a dump that waited would hang this test.
TEST(BadFileKinds, DirectoriesAndFifosAreRefusedWithoutWaiting) {
  TempDir dir;
  std::string fifo = dir.Path("f.tmz");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  StreamsResult ran = Dump({dir.Dir() + "/", fifo});
  EXPECT_EQ(ran.status, 2);  // a directory name has no kind
  // With the kind given both names reach the opening, and the two messages show that the first
  // refusal does not stop the second file.
  ran = Dump({"--kind", "som", dir.Dir(), fifo});
  EXPECT_EQ(ran.status, 2);
  EXPECT_EQ(ran.err, "popr-dump: " + dir.Dir() + ": Is a directory\npopr-dump: " + fifo +
                         ": a FIFO, not a record file\n");
}

TEST(BadFileKinds, UnreadableFilesGiveTheSystemsWords) {
  TempDir dir;
  std::string path = dir.Path("big.tmz");
  std::string records;
  // Record k + 1 has the value k, so a line of the listing shows which record it came from.
  for (int k = 0; k < 500; ++k) records += TmzRecord({{Earliest, static_cast<float>(k)}});
  WriteFile(path, records);
  StreamsResult denied, broken;
  {
    // The fake lives in a block of its own, so that it is gone before the next one is armed.
    testkit::FaultFake fake;
    fake.Arm(testkit::Fault::Fail(testkit::Op::Open, 1, EACCES).OnPath(path));
    denied = Dump({path});
    // Shows that the fault was met once; otherwise the expected message could not be put down to
    // it.
    EXPECT_EQ(fake.Triggered(), 1);
  }
  {
    testkit::FaultFake fake;
    // The first read succeeds and the second fails, so the dump has some records before the
    // trouble comes.
    fake.Arm(testkit::Fault::Fail(testkit::Op::Read, 2, EIO).OnPath(path));
    broken = Dump({path});
    EXPECT_EQ(fake.Triggered(), 1);
  }
  EXPECT_EQ(denied.status, 2);
  EXPECT_EQ(denied.err, "popr-dump: " + path + ": Permission denied\n");
  // The records of the first block are listed, then the failure is told.
  EXPECT_EQ(broken.status, 2);
  EXPECT_EQ(broken.err, "popr-dump: " + path + ": Input/output error\n");
  // 409 records take 65440 bytes and 410 take 65600. The first block ends in between, so record
  // 409, with the value 408, is the last one listed, and the begun record 410 must not appear.
  EXPECT_NE(broken.out.find("   409      1    -2399270  earliest               408"), std::string::npos);
  EXPECT_EQ(broken.out.find("\n   410 "), std::string::npos);
}

TEST(BadFileKinds, RandomBytesGiveOneLinePerRecordAndNoCrash) {
  TempDir dir;
  // The fixed seed gives the same bytes in each run, so a failure can be repeated.
  std::mt19937 random(7);
  for (const char* name : {"r.tmz", "r.tzn", "r.som"}) {
    // 4600 bytes are 92 TZN records, 200 summer records, or 28 TMZ records with 120 bytes left
    // over.
    std::string bytes(4600, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    WriteFile(dir.Path(name), bytes);
    size_t size = std::string(name) == "r.tmz" ? 160 : std::string(name) == "r.tzn" ? 50 : 23;
    // The last mode shows the listing and reads all three files as TMZ, whatever their names say.
    for (const char* mode : {"--json", "--source", "--kind=tmz"}) {
      StreamsResult ran = Dump({mode, dir.Path(name)});
      EXPECT_EQ(ran.status, 1) << name << " " << mode;
      size_t lines = static_cast<size_t>(std::count(ran.err.begin(), ran.err.end(), '\n'));
      // The TMZ option overrides the size that goes with the name: 4600 / 160 gives 28 records for
      // each file.
      size_t records = 4600 / (std::string(mode) == "--kind=tmz" ? 160 : size);
      EXPECT_GE(lines, records) << name << " " << mode << ran.err;
      // The one line more is the message on the bytes left over, which the TMZ reading has.
      EXPECT_LE(lines, records + 1) << name << " " << mode << ran.err;
    }
  }
}

// Both out and err are compared whole, so a row also shows that nothing else was printed.
struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string out, err;
};
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

// Must stand before usageCases, which uses it while being built; objects of one source file are
// initialised in the order they are defined.
const std::string TryHelp = "Try 'popr-dump --help' for more information.\n";
// The record files named here are not created. A dump that tried to open one would add a message
// about it, so the exact texts show that mistakes are found first. In StandardInputTwice one "-"
// is the names table and the other the record file.
const UsageCase usageCases[] = {
    {"NoFile", {}, 2, "", "popr-dump: no record file given\n" + TryHelp},
    {"UnknownOption", {"-x", "a.tmz"}, 2, "", "popr-dump: unknown option '-x'\n" + TryHelp},
    {"JsonAndSource", {"--json", "--source", "a.tmz"}, 2, "",
     "popr-dump: --json and --source exclude each other\n" + TryHelp},
    {"UnknownKind", {"--kind", "txt", "a"}, 2, "", "popr-dump: unknown kind 'txt' (tmz, tzn or som)\n" + TryHelp},
    {"KindWithoutValue", {"--kind"}, 2, "", "popr-dump: option '--kind' needs a value\n" + TryHelp},
    {"NamesWithoutTable", {"a.tmz", "--names"}, 2, "", "popr-dump: option '--names' needs a value\n" + TryHelp},
    {"StandardInputTwice", {"--kind", "tzn", "--names", "-", "-"}, 2, "",
     "popr-dump: the standard input (-) can be read once only\n" + TryHelp},
    {"NoKindFromTheName", {"a.tmz", "zones.txt"}, 2, "",
     "popr-dump: zones.txt: the kind is not known from the name (.tmz, .tzn or .som); give --kind\n" + TryHelp},
    {"Version", {"--version"}, 0, std::string("popr-dump ") + Version + "\n", ""},
    {"ValueForAFlag", {"--json=yes", "a.tmz"}, 2, "", "popr-dump: option '--json' takes no value\n" + TryHelp},
};

class DumpUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(DumpUsage, MistakesEndWithStatus2BeforeAnyFileIsRead) {
  const UsageCase& c = GetParam();
  StreamsResult ran = Dump(c.args);
  EXPECT_EQ(ran.status, c.status);
  EXPECT_EQ(ran.out, c.out);
  EXPECT_EQ(ran.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(Cases, DumpUsage, ::testing::ValuesIn(usageCases), CaseName());

TEST(DumpHelp, GivesTheSynopsis) {
  StreamsResult ran = Dump({"--help"});
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.err, "");
  // Searching backwards from position 0 can match at the very start only, so this tests that the
  // help begins with the synopsis.
  EXPECT_EQ(ran.out.rfind("Usage: popr-dump [--json | --source] [--kind tmz|tzn|som] [--names TABLE]\n"
                          "                 [--html PAGE] FILE...\n",
                          0),
            0u);
  // The help is given although an unknown option follows -h.
  StreamsResult shortHelp = Dump({"-h", "--frobnicate"});
  EXPECT_EQ(shortHelp.status, 0);
  EXPECT_EQ(shortHelp.out, ran.out);
  // A file named like an option after "--".
  TempDir dir;
  WriteFile(dir.Path("-x.tzn"), TznRecord({{Earliest, 1}}));
  StreamsResult dashed;
  {
    // The file must be named from inside its directory: with the path in front its name would not
    // begin with a dash, and "--" would have nothing to prove.
    testkit::WorkingDir in(dir.Dir());
    dashed = Dump({"--", "-x.tzn"});
  }
  EXPECT_EQ(dashed.status, 0) << dashed.err;
}

// "-" is the standard input, which need not be a regular file.
TEST(Output, RecordsFromTheStandardInput) {
  TempDir dir;
  // The name has no extension, so the kind has to come from --kind. The 52 bytes are one TZN
  // record and 2 bytes more.
  std::string path = dir.Write("records", TznRecord({{Earliest, 1}}) + "xy");
  StreamsResult ran;
  {
    // Descriptor 0 stands on the file for this block alone, so the checks below run with the
    // redirection over.
    testkit::Redirect in(0, path, O_RDONLY);
    ran = Dump({"--kind", "tzn", "-"});
  }
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.out.rfind("(standard input): 1 TZN zone record of 50 bytes, and 2 bytes more\n", 0), 0u)
      << ran.out;
  EXPECT_EQ(ran.err,
            "popr-dump: (standard input): 2 bytes after record 1: the size is not a whole number of "
            "50-byte records\n");
}

TEST(Output, AClosedPipeEndsTheDumpQuietly) {
  TempDir dir;
  std::string records;
  // In JSON 2000 records give 40000 lines, so the output is large and the dump is still at work
  // when a write first fails.
  for (int k = 0; k < 2000; ++k) records += TmzRecord({{Earliest, 1}, {Apr1981, 2}});
  WriteFile(dir.Path("big.tmz"), records);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // With the reading end closed before the start, writing to the pipe fails at once, as when the
  // reader of a pipeline has already gone.
  close(ends[0]);
  StreamsResult ran = Dump({"--json", dir.Path("big.tmz")}, ends[1]);
  close(ends[1]);
  // A reader that has gone away is no trouble: the status is 0 and nothing is said, unlike the
  // full device in the next test.
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.err, "");
}

TEST(Output, AFullDeviceIsAnError) {
  TempDir dir;
  WriteFile(dir.Path("a.tmz"), TmzRecord({{Earliest, 1}}));
  // Linux's /dev/full opens like a file and refuses each write with ENOSPC; where it does not
  // exist the test is skipped.
  int full = open("/dev/full", O_WRONLY);
  if (full < 0) GTEST_SKIP() << "no /dev/full";
  StreamsResult ran = Dump({dir.Path("a.tmz")}, full);
  close(full);
  // The listing is short, so the failure may come only when the output is flushed at the end, and
  // it must still reach the exit status.
  EXPECT_EQ(ran.status, 2);
  EXPECT_EQ(ran.err, "popr-dump: standard output: No space left on device\n");
}

}  // namespace
}  // namespace popr::dump
