// The built popr run on small zones and summer files: console bytes, exit
// code and the bytes of every file it leaves.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/capture.h"
#include "tests/support/cases.h"
#include "tests/support/process.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

namespace popr::testkit {
namespace {


// A directory to run the built popr in.
class Workspace : public TempDir {
 public:
  // The workspace is passed as the directory to run in, so tests give file names relative to it
  // and the popr_* files land where Read, Exists and Files look for them.
  RunResult Run(const std::vector<std::string>& args, const std::string& stdoutPath = "") const {
    return RunProcess(POPR_BINARY, args, Dir(), stdoutPath);
  }
};

// Each expected console text starts with this line. Console lines end in CR LF, and the tests
// compare the bytes exactly.
const std::string Banner = "Local-Greenwich Time Corrections Translator For TALVIK\r\n";

const std::string Usage =
    " Usage: popr <Serial_Char> <ZonesCorr_file[.txt]> [SommerCorr_file[.txt]]\r\n";
// The format line also serves as a marker: tests search the console for it to learn which format a
// run chose, and from that the name of its record file.
const std::string Tmz = "Zones file format: TMZ\r\n";
const std::string Tzn = "Zones file format: TZN\r\n";
const std::string SummerHeading = "Compiling Sommer(DayLight) Time Corrections: ";
const std::string Ok = "OK!\r\n";
// Worked from 1 January 1980, which is day 44239: the 366 days of 1980 and the 90 days of January
// to March 1981 give 44239 + 366 + 90 = 44695.
const int32_t Apr1981 = 44695;  // 1 April 1981

// The text opens with a line break because it interrupts the line of "+" marks, and closes with
// one, so that the next mark starts a line of its own.
std::string Limit(int maxChanges, int line) {
  return "\r\nError: Number of Time Changes for Zone is LIMITED to " + std::to_string(maxChanges) +
         "! (Line " + std::to_string(line) + ")\r\n";
}

TEST(Usage, FewerThanTwoArgumentsPrintUsageAndSucceed) {
  // The first element spells out its type so that the list's type can be deduced; the braced {"1"}
  // alone would not give it.
  for (std::vector<std::string> args : {std::vector<std::string>{}, {"1"}}) {
    Workspace ws;
    RunResult run = ws.Run(args);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.console, Banner + "\r\n" + Usage);
    // No record file may appear before the arguments are known to suffice.
    EXPECT_TRUE(ws.Files().empty());
  }
}

// The base takes the first string of each row, so the rows start with the case's name and these
// fields follow in order.
struct ZoneCase : Case {
  std::string zones;
  std::string console;  // between the format line and "OK!"
  std::string records;  // the zone record file
};

class ZoneFiles : public testing::TestWithParam<ZoneCase> {};

// The format is taken from what the run printed, and the file name and records must then fit it.
// Where a case expects records, a wrong choice shows at once, since a TMZ record has 160 bytes and
// a TZN record 50.
TEST_P(ZoneFiles, CompileToRecords) {
  const ZoneCase& c = GetParam();
  Workspace ws;
  ws.Write("zones.txt", c.zones);
  RunResult run = ws.Run({"1", "zones.txt"});
  bool tmz = run.console.find(Tmz) != std::string::npos;
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.console, Banner + (tmz ? Tmz : Tzn) + c.console + Ok);
  std::map<std::string, std::string> expected = {{"zones.txt", c.zones},
                                                 {tmz ? "popr_1.tmz" : "popr_1.tzn", c.records}};
  // Comparing the whole directory also proves that the zones table is unchanged and that the run
  // left no further file, such as a .som.
  EXPECT_EQ(ws.Files(), expected);
}

// The value after a header becomes entry one, dated Earliest, and each date with its value becomes
// the next entry. A date that does not convert is stored as day -1 and still keeps its value. One
// "+" stands for each record written. Several cases differ just in how the text ends: "#b" as the
// last line gives no record, while "#b" followed by an empty line gives one with the value 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZoneFiles,
    testing::Values(
        ZoneCase{"OneZoneOfTwoEntries", "TMZ\r\n#zone\r\n3\r\n01.04.1981\r\n4\r\n",
                 "Compile Zones: +\r\n", TmzRecord({{Earliest, 3}, {Apr1981, 4}})},
        ZoneCase{"TwoZonesWithCommentsAndBlankLines",
                 "TMZ\r\n;corrections for zone one\r\n#zone one\r\n3\r\n01.04.1981\r\n4\r\n\r\n"
                 "#zone two\r\n5.5\r\n",
                 "Compile Zones: ++\r\n",
                 TmzRecord({{Earliest, 3}, {Apr1981, 4}}) + TmzRecord({{Earliest, 5.5f}})},
        ZoneCase{"OnlyTheFirstLine", "TMZ\r\n", "Compile Zones: \r\n", ""},
        ZoneCase{"OnlySkippedLinesStartOneZoneAtTheEnd", "TZN\r\n\r\n;comment\r\n",
                 "Compile Zones: +\r\n", TznRecord({{Earliest, 0}})},
        ZoneCase{"FirstLineIsTheFirstHeader", "#zone\r\n-1\r\n", "Compile Zones: +\r\n",
                 TznRecord({{Earliest, -1}})},
        ZoneCase{"LowerCaseTmzBetweenBlanks", " tmz \t\r\n#a\r\n1.5\r\n", "Compile Zones: +\r\n",
                 TmzRecord({{Earliest, 1.5f}})},
        ZoneCase{"TmzFollowedByTextIsTzn", "TMZ x\r\n#a\r\n1\r\n", "Compile Zones: +\r\n",
                 TznRecord({{Earliest, 1}})},
        ZoneCase{"HeaderOnTheLastLineIsNotWritten", "TZN\r\n#a\r\n1\r\n#b", "Compile Zones: +\r\n",
                 TznRecord({{Earliest, 1}})},
        ZoneCase{"HeaderFollowedByEmptyLinesIsWritten", "TZN\r\n#a\r\n1\r\n#b\r\n\r\n",
                 "Compile Zones: ++\r\n", TznRecord({{Earliest, 1}}) + TznRecord({{Earliest, 0}})},
        ZoneCase{"DateOnTheLastLineIsNotStored", "TZN\r\n#a\r\n1\r\n01.04.1981",
                 "Compile Zones: +\r\n", TznRecord({{Earliest, 1}})},
        ZoneCase{"DateFollowedByEmptyLinesGetsValueZero", "TZN\r\n#a\r\n1\r\n01.04.1981\r\n\r\n",
                 "Compile Zones: +\r\n", TznRecord({{Earliest, 1}, {Apr1981, 0}})},
        ZoneCase{"DatesBeforeTheFirstHeaderAreDiscarded", "TZN\r\n01.04.1981\r\n5\r\n#a\r\n2\r\n",
                 "Compile Zones: +\r\n", TznRecord({{Earliest, 2}})},
        ZoneCase{"ValueWithARemarkAndAfterBlankLines",
                 "TZN\r\n#a\r\n12 hours\r\n01.04.1981\r\n\r\n \t\r\n-128\r\n",
                 "Compile Zones: +\r\n", TznRecord({{Earliest, 12}, {Apr1981, -128}})},
        ZoneCase{"DatesThatDoNotConvertAreStoredAsBadDate",
                 "TZN\r\n#a\r\n1\r\n 01.04.1981\r\n2\r\n01.04.1981 \r\n3\r\n31.04.1981\r\n$7f\r\n",
                 "Compile Zones: +\r\n",
                 TznRecord({{Earliest, 1}, {-1, 2}, {-1, 3}, {-1, 127}})},
        ZoneCase{"HexadecimalValues", "TZN\r\n#a\r\n$9\r\n01.04.1981\r\n-$5a\r\n",
                 "Compile Zones: +\r\n", TznRecord({{Earliest, 9}, {Apr1981, -90}})},
        ZoneCase{"HashAloneIsASkippedLine", "TZN\r\n#\r\n# \r\n#a\r\n1\r\n", "Compile Zones: +\r\n",
                 TznRecord({{Earliest, 1}})},
        ZoneCase{"DescendingAndRepeatedDatesKeepTheirOrder",
                 "TZN\r\n#a\r\n1\r\n01.04.1981\r\n2\r\n01.01.1980\r\n3\r\n01.01.1980\r\n4\r\n",
                 "Compile Zones: +\r\n",
                 TznRecord({{Earliest, 1}, {Apr1981, 2}, {44239, 3}, {44239, 4}})},
        ZoneCase{"CarriageReturnAloneEndsLines", "TZN\r#a\r1\r01.04.1981\r2\r",
                 "Compile Zones: +\r\n", TznRecord({{Earliest, 1}, {Apr1981, 2}})},
        ZoneCase{"LineFeedsAloneMakeOneLongFirstLine", "TZN\n#a\n1\n", "Compile Zones: \r\n", ""},
        ZoneCase{"EndOfFileMarkEndsTheText", "TZN\r\n#a\r\n1\r\n\x1a#b\r\n2\r\n",
                 "Compile Zones: +\r\n", TznRecord({{Earliest, 1}})},
        ZoneCase{"TrailingCommentsWriteTheLastZoneOnce", "TMZ\r\n#a\r\n-2.75\r\n;end\r\n\r\n",
                 "Compile Zones: +\r\n", TmzRecord({{Earliest, -2.75f}})}),
    CaseName());

// A zone of n entries: the value after the header, then n - 1 dated values.
struct LimitCase : Case {
  // Selects the format and with it the number of entries a record holds: 20 for TMZ, 10 for TZN.
  bool tmz;
  // Counts the value after the header too, so 20 entries mean 19 dated changes.
  int entries;
};

class ZoneLimit : public testing::TestWithParam<LimitCase> {};

TEST_P(ZoneLimit, MessageAfterEveryValueFromTheLastButOneEntryOn) {
  const LimitCase& c = GetParam();
  int maxChanges = c.tmz ? 20 : 10;
  std::string zones = std::string(c.tmz ? "TMZ" : "TZN") + "\r\n#zone\r\n0\r\n";
  // Both lists start with the header's value and grow in step, so the size of one speaks for both.
  // The list of the other format is built but not compared.
  std::vector<TmzEntry> tmzEntries = {{Earliest, 0}};
  std::vector<TznEntry> tznEntries = {{Earliest, 0}};
  std::string messages;
  for (int k = 2; k <= c.entries; ++k) {
    // Year and value both depend on k, so the last slot shows which of the entries written to it
    // survived.
    zones += "01.01." + std::to_string(1900 + k) + "\r\n" + std::to_string(k) + "\r\n";
    // Slots count from 0. With a limit of 20, entry 19 goes to slot 18, entry 20 to slot 19, and
    // entries 21 and later to slot 19 again.
    size_t slot = static_cast<size_t>(k <= maxChanges - 1 ? k : maxChanges) - 1;
    TmzEntry tmzEntry{Mjd(1900 + k, 1, 1), static_cast<float>(k)};
    TznEntry tznEntry{Mjd(1900 + k, 1, 1), static_cast<int8_t>(k)};
    // True only from entry maxChanges + 1 on, when the last slot is already filled and its earlier
    // content is lost.
    if (slot < tmzEntries.size()) {
      tmzEntries[slot] = tmzEntry;
      tznEntries[slot] = tznEntry;
    } else {
      tmzEntries.push_back(tmzEntry);
      tznEntries.push_back(tznEntry);
    }
    // The line that follows the value just stored: 2k + 2.
    if (k >= maxChanges - 1) messages += Limit(maxChanges, 2 * k + 2);
  }
  Workspace ws;
  ws.Write("z.txt", zones);
  // The bare name "z" also checks that the extension .txt is added.
  RunResult run = ws.Run({"1", "z"});
  EXPECT_EQ(run.exitCode, 0);
  // The messages stand before the "+", because the mark belongs to the finished zone and the
  // messages to the values read on the way.
  EXPECT_EQ(run.console, Banner + (c.tmz ? Tmz : Tzn) + "Compile Zones: " + messages + "+\r\n" + Ok);
  EXPECT_EQ(ws.Read(c.tmz ? "popr_1.tmz" : "popr_1.tzn"),
            c.tmz ? TmzRecord(tmzEntries) : TznRecord(tznEntries));
}

// The sizes lie around the threshold. For TMZ, 18 entries give no message, 19 give one, 20 fill
// the record and give two, and 23 give five and overwrite the last slot three times. For TZN, 8, 9
// and 12 entries give none, one and four.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZoneLimit,
    testing::Values(LimitCase{"Tmz18Entries", true, 18}, LimitCase{"Tmz19Entries", true, 19},
                    LimitCase{"Tmz20Entries", true, 20}, LimitCase{"Tmz23Entries", true, 23},
                    LimitCase{"Tzn8Entries", false, 8}, LimitCase{"Tzn9Entries", false, 9},
                    LimitCase{"Tzn12Entries", false, 12}),
    CaseName());

TEST(ZoneLimitMarks, SecondZoneOfNineteenEntriesBreaksTheMarkLine) {
  std::string zones = "TMZ\r\n#one\r\n1\r\n#two\r\n0\r\n";
  for (int k = 2; k <= 19; ++k) zones += "01.01." + std::to_string(1900 + k) + "\r\n" + "1.25\r\n";
  Workspace ws;
  ws.Write("zones.txt", zones);
  RunResult run = ws.Run({"1", "zones"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.console, Banner + Tmz + "Compile Zones: +" + Limit(20, 42) + "+\r\n" + Ok);
  // Two full records of 160 bytes: a zone that drew the message is still written.
  EXPECT_EQ(ws.Read("popr_1.tmz").size(), 320u);
}

struct SummerCase : Case {
  std::string summer;
  // There is one mark for each block and one more at the end, so an empty table still shows "+"
  // and two blocks show "+++".
  std::string marks;    // the "+" marks of the summer line
  std::string records;  // between the sentinels
};

class SummerFiles : public testing::TestWithParam<SummerCase> {};

// The zones table is kept minimal and valid, because the summer pass comes after the zones pass.
// Its record file is checked as well, to show that the summer pass leaves it alone.
TEST_P(SummerFiles, CompileToYearRecords) {
  const SummerCase& c = GetParam();
  Workspace ws;
  ws.Write("zones.txt", "TZN\r\n#a\r\n1\r\n");
  ws.Write("summer.txt", c.summer);
  RunResult run = ws.Run({"7", "zones.txt", "summer"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.console, Banner + Tzn + "Compile Zones: +\r\n" + SummerHeading + c.marks + "\r\n" + Ok);
  // The opening and closing records are there even for a table without blocks.
  EXPECT_EQ(ws.Read("popr_7.som"), OpeningRecord() + c.records + ClosingRecord());
  EXPECT_EQ(ws.Read("popr_7.tzn"), TznRecord({{Earliest, 1}}));
}

// Both switch dates are the last Sunday of their month. Cases that leave out the keyword still
// expect the flag 0, so the flag must come from the keyword and not from the date.
const int32_t Jan2010 = Mjd(2010, 1, 1), Mar28 = Mjd(2010, 3, 28), Oct31 = Mjd(2010, 10, 31);

// SomRecord takes the year's first day, the value, then day, seconds and flag of the summer switch
// and the same for the winter switch. 02:00 becomes 2 * 3600 = 7200. A year or date that does not
// convert gives -1, and so does the time 24:00, while "12:3x" counts as 12:00, 43200. Keywords
// match in either letter case and may have text after them, as in LASTSUNDAYS.
INSTANTIATE_TEST_SUITE_P(
    Cases, SummerFiles,
    testing::Values(
        SummerCase{"OneBlock",
                   ";summer time\r\n2010\r\n1\r\n28.03.2010 02:00 LastSunday\r\n31.10.2010 03:00\r\n",
                   "++", SomRecord(Jan2010, 1, Mar28, 7200, 1, Oct31, 10800, 0)},
        SummerCase{"Empty", "", "+", ""},
        SummerCase{"OnlyEmptyAndCommentLines", "\r\n;one\r\n \t\r\n", "+", ""},
        SummerCase{"BlocksBetweenCommentsAndEmptyLines",
                   "\r\n;a\r\n  2010 \r\n\r\n\r\n-1\r\n28.03.2010 02:00 lastsunday  \r\n"
                   "31.10.2010 03:00 LASTSUNDAYS\r\n;b\r\n\r\n10\r\n127\r\n01.04.2011 24:00\r\n"
                   "31.10.2011 12:3x LASTSUNDAY\r\n;end\r\n\r\n",
                   "+++",
                   SomRecord(Jan2010, -1, Mar28, 7200, 1, Oct31, 10800, 0) +
                       SomRecord(-1, 127, Mjd(2011, 4, 1), -1, 0, Mjd(2011, 10, 31), 43200, 1)},
        SummerCase{"HexadecimalValue", "2010\r\n-$1f\r\n28.03.2010 02:00\r\n31.10.2010 03:00\r\n", "++",
                   SomRecord(Jan2010, -31, Mar28, 7200, 0, Oct31, 10800, 0)},
        SummerCase{"SingleCharacterYearLine", "7\r\n-128\r\n28.03.2010 02:00\r\n31.10.2010 03:00\r\n",
                   "++", SomRecord(-1, -128, Mar28, 7200, 0, Oct31, 10800, 0)},
        SummerCase{"EndOfFileInsideABlock", "2010\r\n", "++", SomRecord(Jan2010, 0, -1, 0, 0, -1, 0, 0)},
        SummerCase{"ShortSwitchLineReadsIntoTheNextLine",
                   "2010\r\n1\r\n1.3.2010\r\n02:00\r\n31.10.2010 03:00\r\n", "++",
                   // The separator takes the carriage return, the time field the line
                   // feed and "02:0", the keyword field "0"; the winter line follows.
                   SomRecord(Jan2010, 1, -1, 0, 0, Oct31, 10800, 0)}),
    CaseName());

// Unlike a missing zones file, which ends the run with 2, a missing summer file is no error: not
// even the heading is printed.
TEST(SummerFile, MissingOneIsSkippedSilentlyAndAnOldSomStays) {
  Workspace ws;
  ws.Write("zones.txt", "TZN\r\n#a\r\n1\r\n");
  ws.Write("popr_1.som", "old");
  RunResult run = ws.Run({"1", "zones.txt", "nosuch"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.console, Banner + Tzn + "Compile Zones: +\r\n" + Ok);
  EXPECT_EQ(ws.Read("popr_1.som"), "old");
}

TEST(SummerFile, TwoArgumentsSkipThePassEvenBesideADotTxtFile) {
  // Without a third argument the summer name would be ".txt".
  Workspace ws;
  ws.Write("zones.txt", "TZN\r\n#a\r\n1\r\n");
  // The content is a valid block, so a pass that read this file by mistake would print the heading
  // and create popr_1.som.
  ws.Write(".txt", "2010\r\n1\r\n28.03.2010 02:00\r\n31.10.2010 03:00\r\n");
  RunResult run = ws.Run({"1", "zones.txt"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.console, Banner + Tzn + "Compile Zones: +\r\n" + Ok);
  EXPECT_FALSE(ws.Exists("popr_1.som"));
}

// The two zones files differ in format, so the extension of the record file tells which one was
// read: "zones" must lead to zones.txt, and "zones.dat" must keep its own extension.
TEST(FileNames, SerialAndDefaultExtensions) {
  Workspace ws;
  ws.Write("zones.txt", "TMZ\r\n#a\r\n1\r\n");
  ws.Write("zones.dat", "TZN\r\n#a\r\n1\r\n");
  ws.Write("summer.txt", "");
  // A record file of the same serial but the other format must survive the run.
  ws.Write("popr_AB-7.tzn", "untouched");
  EXPECT_EQ(ws.Run({"AB-7", "zones", "summer"}).exitCode, 0);
  EXPECT_EQ(ws.Read("popr_AB-7.tmz"), TmzRecord({{Earliest, 1}}));
  EXPECT_EQ(ws.Read("popr_AB-7.tzn"), "untouched");
  EXPECT_EQ(ws.Read("popr_AB-7.som"), OpeningRecord() + ClosingRecord());
  EXPECT_EQ(ws.Run({"x", "zones.dat", "a", "b"}).exitCode, 0);  // arguments after the third are ignored
  EXPECT_EQ(ws.Read("popr_x.tzn"), TznRecord({{Earliest, 1}}));
  // The third argument "a" stands for a summer file that does not exist, so that pass is skipped.
  EXPECT_FALSE(ws.Exists("popr_x.som"));
}

struct FailureCase : Case {
  std::string zones;
  std::string summer;  // no summer argument when empty
  std::string console;  // after the banner
  // The same number stands in the error message.
  int exitCode;
  std::string records;  // the zone record file, when one is expected
  std::string som;      // the .som file, when one is expected
};

class Failures : public testing::TestWithParam<FailureCase> {};

// Records finished before the error must stay in the file. An error in the zones pass also ends
// the run before the summer pass creates its file.
TEST_P(Failures, EndTheRunWithTheNumberAndKeepWhatWasWritten) {
  const FailureCase& c = GetParam();
  Workspace ws;
  ws.Write("zones.txt", c.zones);
  std::vector<std::string> args = {"1", "zones.txt"};
  if (!c.summer.empty()) {
    ws.Write("summer.txt", c.summer);
    args.push_back("summer.txt");
  }
  RunResult run = ws.Run(args);
  EXPECT_EQ(run.exitCode, c.exitCode);
  EXPECT_EQ(run.console, Banner + c.console);
  // With position 0, rfind tests for a prefix. The format comes from the expected text here, not
  // from the run's output.
  bool tmz = c.console.rfind(Tmz, 0) == 0;
  EXPECT_EQ(ws.Read(tmz ? "popr_1.tmz" : "popr_1.tzn"), c.records);
  // Existence is checked apart from content, so that an empty expectation means no file at all and
  // not an empty one.
  EXPECT_EQ(ws.Exists("popr_1.som"), !c.som.empty());
  if (!c.som.empty()) {
    EXPECT_EQ(ws.Read("popr_1.som"), c.som);
  }
}

// 106 stands for text that is not a number, 201 for a value outside -128 to 127, and 205 for one
// too large for a single, such as 1E39. 1E4933 exceeds even the extended range and counts as
// unreadable, hence 106. The zone that fails gets no "+" and no record: three good zones before
// "4x" leave "+++" and three records.
INSTANTIATE_TEST_SUITE_P(
    Cases, Failures,
    testing::Values(
        FailureCase{"MalformedValueAfterThreeZones",
                    "TZN\r\n#a\r\n1\r\n#b\r\n2\r\n#c\r\n3\r\n#d\r\n4x\r\n", "",
                    Tzn + "Compile Zones: +++" + RuntimeError(106, 0x0140), 106,
                    TznRecord({{Earliest, 1}}) + TznRecord({{Earliest, 2}}) + TznRecord({{Earliest, 3}}),
                    ""},
        FailureCase{"CommentWhereAValueIsExpected", "TMZ\r\n#a\r\n;value\r\n", "",
                    Tmz + "Compile Zones: " + RuntimeError(106, 0x0140), 106, "", ""},
        FailureCase{"TznValueOutOfRange", "TZN\r\n#a\r\n128\r\n", "",
                    Tzn + "Compile Zones: " + RuntimeError(201, 0x013C), 201, "", ""},
        FailureCase{"TznHexValueOutOfRange", "TZN\r\n#a\r\n1\r\n#b\r\n$FF\r\n", "",
                    Tzn + "Compile Zones: +" + RuntimeError(201, 0x013C), 201,
                    TznRecord({{Earliest, 1}}), ""},
        FailureCase{"TmzValueTooLargeForSingle", "TMZ\r\n#a\r\n1E39\r\n", "",
                    Tmz + "Compile Zones: " + RuntimeError(205, 0x0134), 205, "", ""},
        FailureCase{"TmzValueBeyondExtendedRange", "TMZ\r\n#a\r\n1E4933\r\n", "",
                    Tmz + "Compile Zones: " + RuntimeError(106, 0x0140), 106, "", ""},
        FailureCase{"SummerValueOutOfRange", "TZN\r\n#a\r\n1\r\n", "2010\r\n200\r\n",
                    Tzn + "Compile Zones: +\r\n" + SummerHeading + RuntimeError(201, 0x0210), 201,
                    TznRecord({{Earliest, 1}}), OpeningRecord()},
        FailureCase{"MalformedSummerValueAfterOneBlock", "TZN\r\n#a\r\n1\r\n",
                    "2010\r\n1\r\n28.03.2010 02:00\r\n31.10.2010 03:00\r\n2011\r\n;x\r\n",
                    Tzn + "Compile Zones: +\r\n" + SummerHeading + "+" + RuntimeError(106, 0x0214), 106,
                    TznRecord({{Earliest, 1}}),
                    OpeningRecord() + SomRecord(Jan2010, 1, Mar28, 7200, 0, Oct31, 10800, 0)}),
    CaseName());

TEST(FileFailures, ZonesFileThatCannotBeOpened) {
  struct Row {
    std::string arg;
    int exitCode;  // and the number of the message, at the open of the zones file
  };
  // The rows are a missing file, a missing directory on the way, and a directory in place of the
  // file. "adir.d" carries an extension so that none is added and the name meets the directory.
  for (const Row& row : {Row{"zones", 2}, Row{"nodir/zones", 3}, Row{"adir.d", 5}}) {
    SCOPED_TRACE(row.arg);
    Workspace ws;
    ASSERT_EQ(mkdir(ws.Path("adir.d").c_str(), 0755), 0);
    RunResult run = ws.Run({"1", row.arg});
    EXPECT_EQ(run.exitCode, row.exitCode);
    EXPECT_EQ(run.console, Banner + RuntimeError(row.exitCode, 0x0020));
    // The directory adir.d exists in each round, so this holds only while Files() leaves
    // directories out.
    EXPECT_TRUE(ws.Files().empty());
  }
}

TEST(FileFailures, RecordFileThatCannotBeCreated) {
  Workspace ws;
  ws.Write("zones.txt", "TMZ\r\n#a\r\n1\r\n");
  ws.Write("summer.txt", "");
  // A directory with the record file's name keeps the file from being created. Each serial blocks
  // a different file, so the two runs fail in different passes.
  ASSERT_EQ(mkdir(ws.Path("popr_1.tmz").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(ws.Path("popr_2.som").c_str(), 0755), 0);
  RunResult zones = ws.Run({"1", "zones.txt", "summer.txt"});
  EXPECT_EQ(zones.exitCode, 5);
  EXPECT_EQ(zones.console, Banner + Tmz + RuntimeError(5, 0x002C));
  RunResult summer = ws.Run({"2", "zones.txt", "summer.txt"});
  EXPECT_EQ(summer.exitCode, 5);
  EXPECT_EQ(summer.console,
            Banner + Tmz + "Compile Zones: +\r\n" + SummerHeading + RuntimeError(5, 0x0044));
  // The zones pass was complete before the .som file failed, so its record stays.
  EXPECT_EQ(ws.Read("popr_2.tmz"), TmzRecord({{Earliest, 1}}));
}

TEST(FileFailures, NameCutPast255CharactersIsRefused) {
  // "popr_" + serial + ".tmz" is 261 characters; cut to 255 it would name
  // popr_d/yyy...y without its extension, a file nobody asked for.
  Workspace ws;
  ws.Write("zones.txt", "TMZ\r\n#a\r\n1\r\n");
  // The directory must exist; without it the run could end with 3 merely because the path is
  // missing.
  ASSERT_EQ(mkdir(ws.Path("popr_d").c_str(), 0755), 0);
  RunResult run = ws.Run({"d/" + std::string(250, 'y'), "zones.txt"});
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(run.console, Banner + Tmz + RuntimeError(3, 0x002C));
  // rmdir succeeds only on an empty directory, so the clean-up is also the check that no file was
  // created there.
  EXPECT_EQ(rmdir(ws.Path("popr_d").c_str()), 0) << "something was created in popr_d";
}

// A name the run builds of exactly 255 characters is used as it is; one of
// 256 keeps only its first 255 and is refused with 3, even where a file of
// the shortened name is there to open.
TEST(FileFailures, NamesOf255CharactersAreUsedAnd256Refused) {
  const std::string zones = "TZN\r\n#a\r\n1\r\n";
  // With "z.txt" after it the name has 255 characters; with "d/" before and ".txt" after it, 256.
  // In the second case the table is written under the name cut to 255, ending in ".tx", so that a
  // run which used the cut name would find a file.
  const std::string z250(250, 'z');
  // "popr_" + serial + ".tzn" (or ".som"): 255 characters, and 256.
  const std::string serial255(246, 'y'), serial256(247, 'y');
  struct Row {
    const char* what;
    std::vector<std::string> args;
    std::string zonesFile;  // where the zones table is written
    int exitCode;
    std::string console;  // after the banner
    std::map<std::string, std::string> records;  // the files the run leaves
  };
  const Row rows[] = {
      {"zones name of 255", {"1", z250 + "z.txt"}, z250 + "z.txt", 0, Tzn + "Compile Zones: +\r\n" + Ok,
       {{"popr_1.tzn", TznRecord({{Earliest, 1}})}}},
      {"zones name of 256", {"1", "d/" + z250 + ".txt"}, "d/" + z250 + ".tx", 3, RuntimeError(3, 0x0020),
       {}},
      {"record names of 255", {serial255, "zones.txt", "s"}, "zones.txt", 0,
       Tzn + "Compile Zones: +\r\n" + SummerHeading + "+\r\n" + Ok,
       {{"popr_" + serial255 + ".tzn", TznRecord({{Earliest, 1}})},
        {"popr_" + serial255 + ".som", OpeningRecord() + ClosingRecord()}}},
      {"record name of 256", {serial256, "zones.txt", "s"}, "zones.txt", 3, Tzn + RuntimeError(3, 0x002C),
       {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Workspace ws;
    ws.MakeDir("d");
    ws.Write(row.zonesFile, zones);
    ws.Write("s.txt", "");
    RunResult run = ws.Run(row.args);
    EXPECT_EQ(run.exitCode, row.exitCode);
    EXPECT_EQ(run.console, Banner + row.console);
    std::map<std::string, std::string> left = ws.Files();
    // The inputs are taken out so that the rest is what the run itself created.
    left.erase("s.txt");
    left.erase(row.zonesFile);
    EXPECT_EQ(left, row.records);
  }
}

TEST(Console, FullStandardOutputEndsTheRunWith101) {
  // /dev/full is a device, so the banner line is written at its end and fails.
  Workspace ws;
  ws.Write("zones.txt", "TZN\r\n#a\r\n1\r\n");
  RunResult run = ws.Run({"1", "zones.txt"}, "/dev/full");
  EXPECT_EQ(run.exitCode, 101);
  // The failed write ends the run before any record file is created.
  EXPECT_FALSE(ws.Exists("popr_1.tzn"));
}

// What the terminal shows on the other side of master: read until it has
// shown atMost bytes, its terminal side is closed and drained, or the
// deadline; a run that holds its text back fails the test at the deadline
// instead of hanging it.
std::string ReadTerminal(int master, size_t atMost, std::chrono::seconds wait) {
  // The steady clock keeps the deadline fixed even if the system time is changed meanwhile.
  auto deadline = std::chrono::steady_clock::now() + wait;
  std::string shown;
  while (shown.size() < atMost) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd ready = {master, POLLIN, 0};
    // A negative timeout would make poll wait without end, so once the time is up poll is not
    // called and 0 stands for a timeout.
    int polled = left.count() > 0 ? poll(&ready, 1, static_cast<int>(left.count())) : 0;
    // A signal is no reason to give up; the next round works out the remaining time anew.
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) break;
    char buffer[256];
    // Reading no more than is still wanted leaves later bytes in the terminal for the next call,
    // which this test's second read relies on.
    ssize_t count = read(master, buffer, std::min(sizeof buffer, atMost - shown.size()));
    if (count <= 0) break;  // EIO: the terminal side is closed and drained
    shown.append(buffer, static_cast<size_t>(count));
  }
  return shown;
}

// On a terminal each statement's text is out when the statement ends: the
// heading shows while the run still waits for the first zone. The zones
// table is a FIFO that holds only its first line until the heading is seen.
TEST(Console, TerminalShowsTheHeadingBeforeTheFirstZoneIsCompiled) {
  Workspace ws;
  std::string fifoPath = ws.Path("zones.txt");
  ASSERT_EQ(mkfifo(fifoPath.c_str(), 0600), 0);
  // Open for writing too, so that the run's open does not wait but its
  // reads do, until this end is closed. None of the test's descriptors may
  // pass to the run: a writer there would keep the FIFO from ending.
  int fifo = open(fifoPath.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fifo, 0);
  ASSERT_EQ(write(fifo, "TZN\r\n", 5), 5);

  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  // The flag is set before the run starts, so that the run does not inherit the master side.
  ASSERT_EQ(fcntl(master, F_SETFD, FD_CLOEXEC), 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  // ptsname returns a pointer to storage that a later call may overwrite, so the name is copied.
  std::string terminalPath = ptsname(master);
  // Raw, so that the bytes arrive as written; held open here until the run
  // is over, so that the terminal keeps its mode when the run opens it.
  int terminal = open(terminalPath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0);
  struct termios mode;
  ASSERT_EQ(tcgetattr(terminal, &mode), 0);
  // In its usual mode the terminal would turn each line feed into CR LF, and the CR LF of popr
  // would arrive as CR CR LF.
  cfmakeraw(&mode);
  ASSERT_EQ(tcsetattr(terminal, TCSANOW, &mode), 0);

  RunResult run;
  // Run returns only when popr has ended, so it needs its own thread while this one feeds the
  // FIFO. The thread writes the captured result, which may be read only after join.
  std::thread popr([&] { run = ws.Run({"1", "zones.txt"}, terminalPath); });
  const std::string heading = Banner + Tzn + "Compile Zones: ";
  // Asking for exactly the heading's length lets the call return as soon as the heading is there,
  // without waiting for the deadline.
  std::string shown = ReadTerminal(master, heading.size(), std::chrono::seconds(10));
  EXPECT_EQ(shown, heading);
  EXPECT_TRUE(ws.Exists("popr_1.tzn"));
  // The file must exist but be empty: it is created before the first zone is read.
  EXPECT_EQ(ws.Read("popr_1.tzn"), "") << "no zone is compiled yet";

  // This must stay an EXPECT: an ASSERT would return from the test while the thread is still
  // joinable, and destroying such a thread ends the whole program.
  EXPECT_EQ(write(fifo, "#a\r\n1\r\n", 7), 7);
  // This closes the last writer, which gives the run its end of file. It must come before join, or
  // both sides would wait for each other.
  close(fifo);
  popr.join();
  // With the run over, this is the last open terminal side. Closing it lets the next read end when
  // the text is drained instead of at its deadline.
  close(terminal);
  shown += ReadTerminal(master, SIZE_MAX, std::chrono::seconds(10));
  close(master);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(shown, heading + "+\r\n" + Ok);
  EXPECT_EQ(ws.Read("popr_1.tzn"), TznRecord({{Earliest, 1}}));
}

// Arbitrary bytes in both files: the run ends with success or with one of
// the input errors, and never leaves a partial record.
TEST(Robustness, ArbitraryInputBytes) {
  // The fixed seed makes a failing round repeatable.
  std::mt19937 random(20261222);
  // Carriage return and line feed stand in the list twice, which makes line ends more likely. The
  // zero byte is added as a string of its own because inside the literal it would end the text.
  const std::string alphabet = "0123456789#;.:$+-eE \t\r\r\n\n\x1a" + std::string(1, '\0') +
                               "\xff\xf1\xa0TMZNtmzLASTSUNDAY";
  auto text = [&](size_t maxLength) {
    std::string out;
    // The length counts pieces, not bytes. One piece in twenty is a run of up to 2999 equal bytes,
    // one a whole date line and one a whole switch line, so very long lines and valid ones occur
    // among the noise.
    size_t length = random() % maxLength;
    for (size_t k = 0; k < length; ++k) {
      int pick = random() % 20;
      if (pick == 0) out += std::string(random() % 3000, static_cast<char>(alphabet[random() % alphabet.size()]));
      else if (pick == 1) out += "01.04.1981\r\n";
      else if (pick == 2) out += "28.03.2010 02:00 LastSunday\r\n";
      else out += alphabet[random() % alphabet.size()];
    }
    return out;
  };
  Workspace ws;
  for (int round = 0; round < 150; ++round) {
    // Even rounds force the TMZ format, which random bytes would seldom produce.
    std::string zones = (round % 2 == 0 ? "TMZ\r\n" : "") + text(400);
    ws.Write("z.txt", zones);
    ws.Write("s.txt", text(400));
    RunResult run = ws.Run({"r", "z.txt", "s.txt"});
    // A crash, or a file error such as 5, gives another code and fails the test.
    ASSERT_TRUE(run.exitCode == 0 || run.exitCode == 106 || run.exitCode == 201 || run.exitCode == 205)
        << "exit " << run.exitCode << " on round " << round;
    ASSERT_EQ(run.console.rfind(Banner, 0), 0u);
    // One run writes just one of the two zone formats, so these checks count on Read giving an
    // empty text for a missing file.
    ASSERT_EQ(ws.Read("popr_r.tmz").size() % 160, 0u);
    ASSERT_EQ(ws.Read("popr_r.tzn").size() % 50, 0u);
    ASSERT_EQ(ws.Read("popr_r.som").size() % 23, 0u);
    // Without this, a file from an earlier round could stand in for one the next run did not
    // write. One of the formats is usually absent, so the results are not checked.
    unlink(ws.Path("popr_r.tmz").c_str());
    unlink(ws.Path("popr_r.tzn").c_str());
    unlink(ws.Path("popr_r.som").c_str());
  }
}

}  // namespace
}  // namespace popr::testkit
