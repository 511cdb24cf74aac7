// popr-check run in-process on small fixture tables, one per kind of
// finding: the exact diagnostic lines on the standard error and the exit
// status. Then the clean example tables, and the options.

#include "popr-check/check.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "calendar/date_text.h"
#include "calendar/dates.h"
#include "cli/version.h"
#include "tests/support/capture.h"
#include "tests/support/cases.h"
#include "tests/support/descriptors.h"
#include "tests/support/fault_fake.h"
#include "tests/support/temp_dir.h"

namespace popr::check {
namespace {

using testkit::CaseName;
using testkit::TempDir;
using testkit::WorkingDir;

// What one run left behind. The fixture directory is cut from err if RunChecker was given one, but
// out is kept as it was written. A test that compares file names in out therefore has to run
// inside the directory, as JsonLines does.
struct Output {
  int status;
  std::string out, err;
};

// RunCheck on args with the standard streams captured; the directory of the
// fixtures is cut from every line, so that lines read "t.txt:3: ...".
Output RunChecker(const std::vector<std::string>& args, const std::string& dir = "") {
  // RunCheck is handed over as a function and runs in this process, so what a test sets up around
  // the call applies to it: a changed working directory, a redirected standard input or a log of
  // the system calls.
  testkit::StreamsResult run = testkit::RunCompanion(RunCheck, "popr-check", args);
  std::string text = run.err;
  // An empty dir has to skip the loop. The search would then be for a bare slash, and the slashes
  // of each path and message would be cut out one after another.
  if (!dir.empty()) {
    // Searches from the start again after each cut and ends because each cut shortens the text.
    // With the directory /tmp/a, the line "/tmp/a/t.txt:4: warning: ..." becomes "t.txt:4:
    // warning: ...". The size plus 1 takes the slash along with the directory; without it the line
    // would begin with "/t.txt".
    for (size_t at; (at = text.find(dir + "/")) != std::string::npos;) {
      text.erase(at, dir.size() + 1);
    }
  }
  return Output{run.status, run.out, text};
}

// The current year in local time, as text for the expected messages about years such as '0000'
// that stand for the year of the run. It is called while the lists of cases are built, which
// googletest does before the first test runs.
std::string RunYear() {
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  // tm_year counts from 1900, so 110 gives "2010".
  return std::to_string(local.tm_year + 1900);
}

// One table and what the checker must say about it. The cases are brace lists without field names:
// the first string goes to the testkit::Case base and the rest to the fields in the order they
// stand here. A new field therefore belongs at the end, or each case has to change.
struct FindingCase : testkit::Case {
  // Chooses the kind of table: true puts --summer before the file, false relies on zones being the
  // default.
  bool summer;
  std::string table;
  // Each entry starts at the line number, such as "4: warning: ...", and has no line feed at its
  // end; the test adds both the file name and the line feed. An empty list means that the standard
  // error stays empty.
  std::vector<std::string> lines;  // on the standard error, "t.txt:" before each
  // 1 for a table with a warning or an error, 0 for one with no finding or only a note. 2 does not
  // occur in these cases, since the table is written just before the run and can be read.
  int status;
};


class Findings : public testing::TestWithParam<FindingCase> {};

// Writes the case's table to a fresh directory, runs the checker on its full path and compares the
// whole standard error. The comparison is exact, so a finding too many, one missing, one at the
// wrong line or two in the wrong order fails the case, as does a changed word in a message.
TEST_P(Findings, AreReportedAtTheirLines) {
  const FindingCase& c = GetParam();
  TempDir dir;
  std::string path = dir.Write("t.txt", c.table);
  std::vector<std::string> args;
  // Has to come before the path, because the option applies to the files after it. Behind the path
  // it would leave this table to be checked as a zones table.
  if (c.summer) args.push_back("--summer");
  args.push_back(path);
  Output run = RunChecker(args, dir.Dir());
  std::string expected;
  // Rebuilds the text from the list: "4: warning: x" becomes "t.txt:4: warning: x" and a line
  // feed. This matches the real output only because RunChecker has cut the directory away.
  for (const std::string& line : c.lines) expected += "t.txt:" + line + "\n";
  EXPECT_EQ(run.err, expected);
  EXPECT_EQ(run.status, c.status);
  // Without --json the findings belong on the standard error alone, so anything here would be a
  // line gone to the wrong stream.
  EXPECT_EQ(run.out, "");
}

// Zones tables: a header and its value, to which each case adds its lines.
const std::string Tzn = "TZN\r\n#zone\r\n3\r\n";
const std::string Tmz = "TMZ\r\n#zone\r\n3\r\n";

std::string Changes(int count) {
  std::string lines;
  for (int k = 0; k < count; ++k) {
    // The dates go up by a month at a time, so that no unsorted or repeated finding joins the one
    // a case is about. For k = 8 the date is 01.09.1990, for k = 9 it is 01.10.1990 without the
    // extra zero, and for k = 12 it is 01.01.1991. The values run 0, 1, 2, 3 and start over, well
    // inside -128..127.
    lines += "01." + std::string(k % 12 < 9 ? "0" : "") + std::to_string(k % 12 + 1) + "." +
             std::to_string(1990 + k / 12) + "\r\n" + std::to_string(k % 4) + "\r\n";
  }
  return lines;
}

INSTANTIATE_TEST_SUITE_P(
    Zones, Findings,
    testing::Values(
        FindingCase{"NoCarriageReturn", false, "TMZ\n#zone\n3\n",
                    {"1: error: line feeds but no carriage return: popr ends lines only at a "
                     "carriage return and reads the whole file as one line (convert it with "
                     "unix2dos) [line-ends]",
                     "1: warning: the first line 'TMZ\\n#zone\\n3\\n' is not TMZ or TZN: popr "
                     "takes the format TZN [first-line]"},
                    1},
        FindingCase{"LoneLineFeeds", false, Tzn + "01.04.1981\n4\r\n01.10.1981\r\n3\n",
                    {"4: warning: this line ends in a line feed alone, which popr does not take "
                     "as a line end: it reads this line and the next as one (2 lines of the file "
                     "end so) [line-ends]",
                     "4: warning: the date '01.04.1981\\n4' does not convert (12 characters, not "
                     "ten): popr stores a bad date (-1) [bad-date]",
                     "6: error: a date where the value of the date line (line 4) is due: popr "
                     "stops with error 106 [bad-value]"},
                    1},
        FindingCase{"EndOfFileMark", false, Tzn + "\x1a" "01.04.1981\r\n4\r\n",
                    {"4: warning: an end-of-file mark (Ctrl-Z): popr stops reading here and "
                     "ignores the 15 bytes after it [eof-mark]"},
                    1},
        FindingCase{"EndOfFileMarkAtTheEnd", false, Tzn + "\x1a", {}, 0},
        FindingCase{"LongLine", false, Tzn + ";" + std::string(300, 'c') + "\r\n",
                    {"4: warning: a line of 301 characters: popr reads only its first 255 "
                     "[long-line]"},
                    1},
        FindingCase{"FirstLineOfWords", false, "TMZ zones\r\n#zone\r\n3\r\n",
                    {"1: warning: the first line 'TMZ zones' is not TMZ or TZN: popr takes the "
                     "format TZN [first-line]"},
                    1},
        FindingCase{"FirstLineIsAHeader", false, "#zone\r\n3\r\n",
                    {"1: warning: the first line is a zone header, not TMZ or TZN: popr takes "
                     "the format TZN, and the line as the first zone's header [first-line]"},
                    1},
        FindingCase{"FirstLineInAnyCaseWithBlanks", false, " tMz\t\r\n#zone\r\n3\r\n", {}, 0},
        FindingCase{"SingleCharacterLine", false, Tzn + "x\r\n#\r\n01.04.1981\r\n4\r\n",
                    {"4: warning: a single character, 'x', on its line: popr skips the line "
                     "[short-line]",
                     "5: warning: a '#' alone is no zone header (it needs a character after "
                     "it): popr skips the line [short-line]"},
                    1},
        FindingCase{"HashAloneEndsTheTable", false, Tzn + "#\t",
                    {"4: warning: a '#' alone is no zone header (it needs a character after "
                     "it): popr skips the line [short-line]"},
                    1},
        FindingCase{"HashAndAnEndOfFileMarkEndTheTable", false, Tzn + "#\x1a",
                    {"4: warning: a '#' alone is no zone header (it needs a character after "
                     "it): popr skips the line [short-line]"},
                    1},
        FindingCase{"HashAloneIsTheWholeTable", false, "TZN\r\n#",
                    {"2: warning: the table ends after this line, with no value: popr takes the "
                     "line as a zone header and writes a zone with the value 0 [no-value]"},
                    1},
        FindingCase{"DateLinesBeforeTheFirstHeader", false,
                    "TZN\r\n01.04.1981\r\n4\r\n;c\r\n01.10.1981\r\n3\r\n#zone\r\n3\r\n",
                    {"2: warning: the date line '01.04.1981' comes before the first zone header: "
                     "popr drops it, with its value [dropped]",
                     "5: warning: the date line '01.10.1981' comes before the first zone header: "
                     "popr drops it, with its value [dropped]"},
                    1},
        FindingCase{"DateWithATrailingBlank", false, Tzn + "01.04.1981 \r\n4\r\n",
                    {"4: warning: the date '01.04.1981 ' does not convert (a trailing blank): "
                     "popr stores a bad date (-1) [bad-date]"},
                    1},
        FindingCase{"DateWithALeadingBlank", false, Tzn + " 01.04.1981\r\n4\r\n",
                    {"4: warning: the date ' 01.04.1981' does not convert (a leading blank): "
                     "popr stores a bad date (-1) [bad-date]"},
                    1},
        FindingCase{"BlankInsideTheColumns", false, Tzn + " 1.04.1981\r\n4\r\n", {}, 0},
        FindingCase{"EightCharacterDate", false, Tzn + "01.04.81\r\n4\r\n",
                    {"4: warning: the date '01.04.81' does not convert (eight characters: the "
                     "year needs four digits): popr stores a bad date (-1) [bad-date]"},
                    1},
        FindingCase{"DateOfNineCharacters", false, Tzn + "1.04.1981\r\n4\r\n",
                    {"4: warning: the date '1.04.1981' does not convert (9 characters: the day "
                     "needs two digits): popr stores a bad date (-1) [bad-date]"},
                    1},
        FindingCase{"MonthOutOfRange", false, Tzn + "01.13.1981\r\n4\r\n",
                    {"4: warning: the date '01.13.1981' does not convert (there is no month 13): "
                     "popr stores a bad date (-1) [bad-date]"},
                    1},
        FindingCase{"DayOutOfRange", false, Tzn + "31.04.1981\r\n4\r\n00.05.1981\r\n5\r\n",
                    {"4: warning: the date '31.04.1981' does not convert (April has 30 days, not "
                     "31): popr stores a bad date (-1) [bad-date]",
                     "6: warning: the date '00.05.1981' does not convert (there is no day 0): "
                     "popr stores a bad date (-1) [bad-date]"},
                    1},
        FindingCase{"TwentyNinthOfFebruaryInACommonYear", false, Tzn + "29.02.1981\r\n4\r\n",
                    {"4: warning: the date '29.02.1981' does not convert (29 February in the "
                     "common year 1981): popr stores a bad date (-1) [bad-date]"},
                    1},
        FindingCase{"DayIsNoNumber", false, Tzn + "x1.04.1981\r\n4\r\n",
                    {"4: warning: the date 'x1.04.1981' does not convert (the day 'x1' is not a "
                     "number): popr stores a bad date (-1) [bad-date]"},
                    1},
        FindingCase{"CommentNotInTheFirstColumn", false, Tzn + " ; remark\r\n4\r\n",
                    {"4: warning: the date ' ; remark' does not convert (a comment starts with "
                     "';' in the first column): popr stores a bad date (-1) [bad-date]"},
                    1},
        FindingCase{"YearOfTheRun", false, Tzn + "01.04.0000\r\n4\r\n01.10.    \r\n3\r\n",
                    {"4: warning: the year '0000' stands for the year of the run: popr stores "
                     "01.04." + RunYear() + " when run in " + RunYear() + " [run-year]",
                     "6: warning: the year '    ' stands for the year of the run: popr stores "
                     "01.10." + RunYear() + " when run in " + RunYear() + " [run-year]"},
                    1},
        FindingCase{"DatesOutOfOrder", false, Tzn + "01.10.1981\r\n3\r\n01.04.1981\r\n4\r\n",
                    {"6: warning: the date 01.04.1981 comes before line 4's 01.10.1981: popr "
                     "stores the dates in the order they stand [unsorted]"},
                    1},
        FindingCase{"RepeatedDate", false, Tzn + "01.04.1981\r\n3\r\n01.04.1981\r\n4\r\n",
                    {"6: warning: the date 01.04.1981 repeats line 4's: popr stores both entries "
                     "[repeated]"},
                    1},
        FindingCase{"DatesOfTwoZonesAreNotCompared", false,
                    Tzn + "01.10.1981\r\n3\r\n#other\r\n2\r\n01.04.1981\r\n4\r\n", {}, 0},
        FindingCase{"MoreChangesThanTheZoneHolds", false, Tzn + Changes(11),
                    {"22: warning: the zone '#zone' has more changes than its 10 entries hold: "
                     "this change replaces the zone's last entry, line 20's change, and each "
                     "change after it replaces the one before; 2 changes are lost and only the "
                     "last, line 24's, survives [overflow]"},
                    1},
        FindingCase{"OneChangeTooMany", false, Tzn + Changes(10),
                    {"22: warning: the zone '#zone' has more changes than its 10 entries hold: "
                     "this change replaces the zone's last entry, line 20's change, which is lost "
                     "[overflow]"},
                    1},
        FindingCase{"ZoneFillsItsRecord", false, Tzn + Changes(9),
                    {"19: note: the zone '#zone' reaches its limit of 10 entries: popr prints "
                     "'Error: Number of Time Changes for Zone is LIMITED to 10! (Line 20)' here, "
                     "though nothing is lost [full-zone]"},
                    0},
        FindingCase{"TmzZoneFillsItsRecord", false, Tmz + Changes(19),
                    {"39: note: the zone '#zone' reaches its limit of 20 entries: popr prints "
                     "'Error: Number of Time Changes for Zone is LIMITED to 20! (Line 40)' here, "
                     "though nothing is lost [full-zone]"},
                    0},
        FindingCase{"HeaderWithNoValue", false, Tzn + "#last\r\n\r\n",
                    {"4: warning: the table ends after this zone header, with no value: popr "
                     "stores the value 0 [no-value]"},
                    1},
        FindingCase{"LastHeaderWithNoValue", false, Tzn + "01.04.1981\r\n4\r\n#last\r\n",
                    {"6: warning: the table ends after this zone header, with no value: popr "
                     "writes no record for this zone [no-value]"},
                    1},
        FindingCase{"DateWithNoValue", false, Tzn + "01.04.1981\r\n",
                    {"4: warning: the table ends after this date line, with no value: popr drops "
                     "it [no-value]"},
                    1},
        FindingCase{"DateWithOnlyEmptyLinesAfterIt", false, Tzn + "01.04.1981\r\n\r\n \r\n",
                    {"4: warning: the table ends after this date line, with no value: popr "
                     "stores the value 0 [no-value]"},
                    1},
        FindingCase{"NothingButAComment", false, "TZN\r\n; none yet\r\n",
                    {"2: warning: the table ends after this line, with no value: popr takes the "
                     "line as a zone header and writes a zone with the value 0 [no-value]"},
                    1},
        FindingCase{"CommentWhereTheValueIsDue", false, "TZN\r\n#zone\r\n; three\r\n3\r\n",
                    {"3: error: a comment where the value of the zone header (line 2) is due: "
                     "popr stops with error 106 [bad-value]"},
                    1},
        FindingCase{"HeaderWhereTheValueIsDue", false, "TZN\r\n#zone\r\n#next\r\n3\r\n",
                    {"3: error: a zone header where the value of the zone header (line 2) is "
                     "due: popr stops with error 106 [bad-value]"},
                    1},
        FindingCase{"DateWhereTheValueIsDue", false, Tzn + "01.04.1981\r\n01.10.1981\r\n3\r\n",
                    {"5: error: a date where the value of the date line (line 4) is due: popr "
                     "stops with error 106 [bad-value]"},
                    1},
        FindingCase{"UnreadableValue", false, Tmz + "01.04.1981\r\n4x\r\n01.10.1981\r\n3\r\n",
                    {"5: error: '4x' is not a number: popr stops with error 106 [bad-value]"}, 1},
        FindingCase{"DecimalComma", false, Tmz + "01.04.1981\r\n1,5\r\n",
                    {"5: error: '1,5' is not a number: popr stops with error 106 [bad-value]"}, 1},
        FindingCase{"RealInATznTable", false, Tzn + "01.04.1981\r\n5.5\r\n",
                    {"5: error: '5.5' is not a whole number (the values of a TZN table are): "
                     "popr stops with error 106 [bad-value]"},
                    1},
        FindingCase{"ValueOutOfTheEightBitRange", false, Tzn + "01.04.1981\r\n-129\r\n",
                    {"5: error: the value -129 is outside -128..127: popr stops with error 201 "
                     "[range]"},
                    1},
        FindingCase{"ValueTooLargeForSinglePrecision", false, Tmz + "01.04.1981\r\n\r\n1E39\r\n",
                    {"6: error: the value '1E39' is too large for single precision: popr stops "
                     "with error 205 [too-large]"},
                    1},
        FindingCase{"StopsCheckingAtTheError", false,
                    Tzn + "01.04.1981\r\n200\r\n01.04.81\r\n3\r\n",
                    {"5: error: the value 200 is outside -128..127: popr stops with error 201 "
                     "[range]"},
                    1},
        FindingCase{"RemarkThatLooksLikeASecondValue", false,
                    Tmz + "01.04.1981\r\n5.5 until 1986\r\n01.10.1981\r\n3 4\r\n",
                    {"7: warning: popr reads the value '3' and ignores the rest of the line, "
                     "'4', which looks like a second value [second-value]"},
                    1},
        FindingCase{"ValueLongerThanPoprReads", false,
                    Tzn + "01.04.1981\r\n" + std::string(31, '0') + "12\r\n",
                    {"5: warning: the number '" + std::string(33, '0').replace(31, 2, "12") +
                     "' runs on past the 32 characters popr reads of a number: it reads '" +
                     std::string(31, '0') + "1' and ignores the rest [long-value]"},
                    1}),
    CaseName());

// Summer tables: a good block, to which each case adds its own.
const std::string Block2010 =
    "2010\r\n1\r\n28.03.2010 02:00 LASTSUNDAY\r\n31.10.2010 03:00 LASTSUNDAY\r\n";

INSTANTIATE_TEST_SUITE_P(
    Summer, Findings,
    testing::Values(
        FindingCase{"GoodBlocksBetweenCommentsAndEmptyLines", true,
                    ";c\r\n\r\n" + Block2010 + "\r\n;c\r\n 2011 \r\n\r\n-1\r\n"
                    "27.03.2011 02:00 lastsunday \r\n30.10.2011 03:00LASTSUNDAY\r\n",
                    {}, 0},
        FindingCase{"YearNotFourDigits", true,
                    "10\r\n1\r\n28.03.2010 02:00 LASTSUNDAY\r\n31.10.2010 03:00 LASTSUNDAY\r\n"
                    "$7DB\r\n1\r\n27.03.2011 02:00 LASTSUNDAY\r\n30.10.2011 03:00 LASTSUNDAY\r\n"
                    "4000\r\n1\r\n",
                    {"1: warning: the year line '10' is not four digits: popr stores a bad date "
                     "(-1) for the block's year [bad-year]",
                     "5: warning: the year line '$7DB' is not four digits: popr reads the year "
                     "2011 [bad-year]",
                     "9: warning: the year 4000 is outside -4710..3999: popr stores a bad date "
                     "(-1) for the block's year [bad-year]",
                     "9: warning: the table ends before the summer switch line of this block: "
                     "popr stores a bad date for it [short-block]"},
                    1},
        FindingCase{"YearOfTheRun", true, "0000\r\n1\r\n",
                    {"1: warning: the year '0000' stands for the year of the run: popr stores "
                     "01.01." + RunYear() + " when run in " + RunYear() + " [run-year]",
                     "1: warning: the table ends before the summer switch line of this block: "
                     "popr stores a bad date for it [short-block]"},
                    1},
        FindingCase{"YearsOutOfOrderAndRepeated", true,
                    Block2010 + "2009\r\n1\r\n29.03.2009 02:00 LASTSUNDAY\r\n"
                    "25.10.2009 03:00 LASTSUNDAY\r\n" + Block2010,
                    {"5: warning: the year 2009 comes after line 1's 2010: popr stores the "
                     "blocks in the order they stand [unsorted]",
                     "9: warning: the year 2010 repeats line 1's: popr stores both blocks "
                     "[repeated]"},
                    1},
        FindingCase{"TableEndsAfterTheYear", true, "2010\r\n\r\n",
                    {"1: warning: the table ends after this year line: popr stores the block "
                     "with the value 0 and bad switch dates [short-block]"},
                    1},
        FindingCase{"TableEndsBeforeTheWinterSwitch", true,
                    "2010\r\n1\r\n28.03.2010 02:00 LASTSUNDAY\r\n",
                    {"1: warning: the table ends before the winter switch line of this block: "
                     "popr stores a bad date for it [short-block]"},
                    1},
        FindingCase{"EmptyLineWhereASwitchLineIsDue", true,
                    "2010\r\n1\r\n\r\n28.03.2010 02:00 LASTSUNDAY\r\n"
                    "31.10.2010 03:00 LASTSUNDAY\r\n",
                    {"3: warning: an empty line where the summer switch line is due: popr takes "
                     "it as that line, and the line after it with it (a bad date) [block-gap]"},
                    1},
        FindingCase{"CommentWhereASwitchLineIsDue", true,
                    "2010\r\n1\r\n28.03.2010 02:00 LASTSUNDAY\r\n; winter switch below\r\n",
                    {"4: warning: a comment where the winter switch line is due: popr takes it "
                     "as that line (a bad date) [block-gap]"},
                    1},
        FindingCase{"EndOfFileMarkAloneWhereASwitchLineIsDue", true,
                    "2010\r\n1\r\n\x1a\r\n31.10.2010 03:00 LASTSUNDAY\r\n",
                    {"3: warning: an end-of-file mark (Ctrl-Z), with nothing after it on its "
                     "line, where the summer switch line is due: popr reads on past the mark and "
                     "takes it as that line (a bad date) [block-gap]"},
                    1},
        FindingCase{"EndOfFileMarkAndACommentWhereASwitchLineIsDue", true,
                    "2010\r\n1\r\n28.03.2010 02:00 LASTSUNDAY\x1a; winter\r\n",
                    {"3: warning: an end-of-file mark (Ctrl-Z) and a comment where the winter "
                     "switch line is due: popr reads on past the mark and takes them as that line "
                     "(a bad date) [block-gap]"},
                    1},
        FindingCase{"EndOfFileMarkClosesTheTableAfterTheYear", true, "2010\r\n\x1a",
                    {"1: warning: the table ends after this year line: popr stores the block "
                     "with the value 0 and bad switch dates [short-block]"},
                    1},
        FindingCase{"EndOfFileMarkClosesTheTableBeforeTheWinterSwitch", true,
                    "2010\r\n1\r\n28.03.2010 02:00 LASTSUNDAY\r\n\x1a",
                    {"1: warning: the table ends before the winter switch line of this block: "
                     "popr stores a bad date for it [short-block]"},
                    1},
        FindingCase{"SwitchLineWithoutItsTime", true,
                    "2010\r\n1\r\n28.03.2010\r\n02:00 LASTSUNDAY\r\n"
                    "31.10.2010 03:00 LASTSUNDAY\r\n",
                    {"3: warning: the summer switch line '28.03.2010' is shorter than its 16 "
                     "columns: popr takes its line end for column 11 and reads the time from the "
                     "next line, which it takes in as well [short-switch]"},
                    1},
        FindingCase{"SwitchTimeCutShort", true,
                    "2010\r\n1\r\n28.03.2010 02:0\r\n31.10.2010 03:00 LASTSUNDAY\r\n",
                    {"3: warning: the summer switch line '28.03.2010 02:0' is shorter than its "
                     "16 columns: popr reads the time '02:0' as 00:00 [short-switch]",
                     "3: warning: 28.03.2010 is the last Sunday of its month, but the line does "
                     "not say LASTSUNDAY: popr stores the flag 0 [last-sunday]"},
                    1},
        FindingCase{"SwitchTimes", true,
                    "2010\r\n1\r\n28.03.2010 24:00 LASTSUNDAY\r\n31.10.2010 0x:30 LASTSUNDAY\r\n",
                    {"3: warning: the summer switch time '24:00' is out of range (00:00 to "
                     "23:59): popr stores -1 [bad-time]",
                     "4: warning: the winter switch time '0x:30' cannot be read: popr takes "
                     "00:30 [bad-time]"},
                    1},
        FindingCase{"SwitchDateThatDoesNotConvert", true,
                    "2011\r\n1\r\n29.02.2011 02:00\r\n30.10.2011 03:00 LASTSUNDAY\r\n",
                    {"3: warning: the summer switch date '29.02.2011' does not convert (29 "
                     "February in the common year 2011): popr stores a bad date (-1) [bad-date]"},
                    1},
        FindingCase{"SwitchOutsideItsYear", true,
                    "2010\r\n1\r\n27.03.2011 02:00 LASTSUNDAY\r\n31.10.2010 03:00 LASTSUNDAY\r\n",
                    {"3: warning: the summer switch date 27.03.2011 is outside the block's year "
                     "2010 (line 1) [switch-year]",
                     "3: warning: the summer switch 27.03.2011 02:00 is not before the winter "
                     "switch 31.10.2010 03:00 (line 4) [switch-order]"},
                    1},
        FindingCase{"SwitchesInTheWrongOrder", true,
                    "2010\r\n1\r\n20.05.2010 03:00\r\n28.03.2010 02:00 LASTSUNDAY\r\n",
                    {"3: warning: the summer switch 20.05.2010 03:00 is not before the winter "
                     "switch 28.03.2010 02:00 (line 4) [switch-order]"},
                    1},
        FindingCase{"SouthernHemisphereYears", true,
                    "2010\r\n1\r\n03.10.2010 02:00\r\n04.04.2010 03:00\r\n"
                    "2011\r\n1\r\n02.10.2011 02:00\r\n03.04.2011 03:00\r\n",
                    {},
                    0},
        FindingCase{"SouthernLayoutInANorthernTable", true,
                    "2009\r\n1\r\n29.03.2009 02:00 LASTSUNDAY\r\n25.10.2009 03:00 LASTSUNDAY\r\n"
                    "2010\r\n1\r\n31.10.2010 03:00 LASTSUNDAY\r\n28.03.2010 02:00 LASTSUNDAY\r\n"
                    "2011\r\n1\r\n27.03.2011 02:00 LASTSUNDAY\r\n30.10.2011 03:00 LASTSUNDAY\r\n",
                    {"7: warning: the summer switch 31.10.2010 03:00 is not before the winter "
                     "switch 28.03.2010 02:00 (line 8), while most blocks of the table have "
                     "summer time first [switch-order]"},
                    1},
        FindingCase{"SwitchOrderToldAtTheEndBeforeLaterFindings", true,
                    "2009\r\n1\r\n29.03.2009 02:00 LASTSUNDAY\r\n25.10.2009 03:00 LASTSUNDAY\r\n"
                    "2010\r\n1\r\n31.10.2010 03:00 LASTSUNDAY\r\n28.03.2010 02:00 LASTSUNDAY\r\n"
                    "2011\r\n1\r\n27.03.2011 02:00\r\n30.10.2011 03:00 LASTSUNDAY\r\n"
                    "2012\r\n1\r\n25.03.2012 02:00 LASTSUNDAY\r\n28.10.2012 03:00 LASTSUNDAY\r\n",
                    {"7: warning: the summer switch 31.10.2010 03:00 is not before the winter "
                     "switch 28.03.2010 02:00 (line 8), while most blocks of the table have "
                     "summer time first [switch-order]",
                     "11: warning: 27.03.2011 is the last Sunday of its month, but the line does "
                     "not say LASTSUNDAY: popr stores the flag 0 [last-sunday]"},
                    1},
        FindingCase{"SummerTimeAtBothEndsOfTheYearInANorthernTable", true,
                    "2028\r\n-1\r\n23.01.2028 03:00\r\n05.03.2028 02:00\r\n"
                    "2030\r\n-1\r\n22.12.2030 03:00\r\n10.02.2030 02:00\r\n",
                    {},
                    0},
        FindingCase{"LastSundayOnAnotherDay", true,
                    "2010\r\n1\r\n21.03.2010 02:00 LASTSUNDAY\r\n30.10.2010 03:00 LASTSUNDAY\r\n",
                    {"3: warning: the line says LASTSUNDAY, but 21.03.2010 is not the last "
                     "Sunday of its month (28.03.2010 is) [last-sunday]",
                     "4: warning: the line says LASTSUNDAY, but 30.10.2010 is not the last "
                     "Sunday of its month (31.10.2010 is) [last-sunday]"},
                    1},
        FindingCase{"LastSundayWithoutTheWord", true,
                    "2010\r\n1\r\n28.03.2010 02:00\r\n31.10.2010 03:00 LASTSUNDAY\r\n",
                    {"3: warning: 28.03.2010 is the last Sunday of its month, but the line does "
                     "not say LASTSUNDAY: popr stores the flag 0 [last-sunday]"},
                    1},
        FindingCase{"OtherTextAfterTheTime", true,
                    "2010\r\n1\r\n28.03.2010 02:00 LAST SUNDAY\r\n31.10.2010 03:00 LASTSUNDAY\r\n",
                    {"3: warning: 'LAST SUNDAY' after the time is not LASTSUNDAY: popr stores "
                     "the flag 0 [keyword]"},
                    1},
        FindingCase{"ValueOutOfRange", true, "2010\r\n128\r\n",
                    {"2: error: the value 128 is outside -128..127: popr stops with error 201 "
                     "[range]"},
                    1},
        FindingCase{"SwitchLineWhereTheValueIsDue", true,
                    "2010\r\n28.03.2010 02:00 LASTSUNDAY\r\n31.10.2010 03:00 LASTSUNDAY\r\n",
                    {"2: error: a date where the value of the year line (line 1) is due: popr "
                     "stops with error 106 [bad-value]"},
                    1},
        FindingCase{"RealValue", true, "2010\r\n0.5\r\n",
                    {"2: error: '0.5' is not a whole number (summer values are): popr stops "
                     "with error 106 [bad-value]"},
                    1},
        FindingCase{"SecondValue", true,
                    "2010\r\n1 2\r\n28.03.2010 02:00 LASTSUNDAY\r\n31.10.2010 03:00 LASTSUNDAY\r\n",
                    {"2: warning: popr reads the value '1' and ignores the rest of the line, "
                     "'2', which looks like a second value [second-value]"},
                    1},
        FindingCase{"LongSwitchLine", true,
                    "2010\r\n1\r\n28.03.2010 02:00 LASTSUNDAY" + std::string(300, ' ') +
                        "x\r\n31.10.2010 03:00 LASTSUNDAY\r\n",
                    {"3: warning: a line of 328 characters: popr reads only its first 271 "
                     "[long-line]"},
                    1},
        FindingCase{"EndOfFileMarkInTheSummerSwitchLine", true,
                    "2025\r\n1\r\n29.07.2025 +1:+1 LASTS\x1a" "UNDAY\r\n",
                    {"3: warning: 'LASTS' after the time is not LASTSUNDAY: popr stores the flag "
                     "0 [keyword]",
                     "3: warning: an end-of-file mark (Ctrl-Z) in the winter switch line: popr "
                     "takes it for column 11 and reads on past it, the time 'UNDAY' and the rest "
                     "of the line after it [eof-mark]",
                     "3: warning: the winter switch date '' does not convert (0 characters, not "
                     "ten): popr stores a bad date (-1) [bad-date]"},
                    1},
        FindingCase{"EndOfFileMarkWhereTheValueIsDue", true,
                    "2010\r\n\x1a" "28.03.2010 02:00 LASTSUNDAY\r\n31.10.2010 03:00 LASTSUNDAY\r\n",
                    {"1: warning: an end-of-file mark (Ctrl-Z) where the value of this year line "
                     "is due: popr stores the value 0 and reads the block's switch lines from the "
                     "mark on [eof-mark]",
                     "2: warning: an end-of-file mark (Ctrl-Z) in the summer switch line: popr "
                     "takes it for column 11 and reads on past it, the time '28.03' and the rest "
                     "of the line after it [eof-mark]",
                     "2: warning: the summer switch date '' does not convert (0 characters, not "
                     "ten): popr stores a bad date (-1) [bad-date]",
                     "2: warning: '.2010 02:00 LASTSUNDAY' after the time is not LASTSUNDAY: popr "
                     "stores the flag 0 [keyword]"},
                    1},
        FindingCase{"EndOfFileMark", true, Block2010 + "\x1a" "2011\r\n",
                    {"5: warning: an end-of-file mark (Ctrl-Z): popr stops reading here and "
                     "ignores the 6 bytes after it [eof-mark]"},
                    1}),
    CaseName());

// The same findings as JSON Lines: every kind of value a finding quotes
// (texts of the table, converted from code page 866 where they are not
// UTF-8 and escaped as JSON; numbers, dates, null, true and false) and the
// column, at the place where it stands.
struct JsonCase : testkit::Case {
  // Puts --summer in front of the file, as in FindingCase.
  bool summer;
  // Written to t.txt byte for byte, so it may hold bytes that are not UTF-8, control characters
  // and marks.
  std::string table;
  // Whole JSON objects, one for each finding, in line order and without the line feed, which the
  // test adds. The file name is part of each object. There is no status field, because this test
  // compares only the two streams.
  std::vector<std::string> lines;  // on the standard output
};

// A fixture of its own, because a googletest fixture has one parameter type and these cases are of
// another type than those of Findings.
class JsonLines : public testing::TestWithParam<JsonCase> {};

// Runs the checker with --json and compares the standard output as text, without parsing it. The
// order of the keys, the escapes and the absence of blanks after colons and commas are therefore
// fixed by the cases, and a reader of the output can rely on one object to a line.
TEST_P(JsonLines, QuoteTheValuesOfEachFinding) {
  const JsonCase& c = GetParam();
  TempDir dir;
  dir.Write("t.txt", c.table);
  // Declared before the block so that the result outlives it; WorkingDir lasts only for the run.
  Output run;
  {
    // Lets the checker be given the bare name t.txt, which then stands in the "file" field. A full
    // path would show up there with the directory's changing name, because RunChecker cuts
    // directories from the standard error only.
    WorkingDir in(dir.Dir());
    // The vector type is spelled out on both sides because a bare brace list cannot be an operand
    // of the conditional operator. As in the text test, --summer has to stand before the file it
    // applies to.
    run = RunChecker(c.summer ? std::vector<std::string>{"--json", "--summer", "t.txt"}
                              : std::vector<std::string>{"--json", "t.txt"});
  }
  std::string expected;
  for (const std::string& line : c.lines) expected += line + "\n";
  EXPECT_EQ(run.out, expected);
  // With --json the findings move to the standard output as a whole; none may appear on both
  // streams.
  EXPECT_EQ(run.err, "");
}

// The raw strings need the delimiter j because the texts contain a parenthesis followed by a
// quote, as in (-1)", which would end a plain raw string. A byte outside ASCII is shown twice in
// different forms: the message writes it as an escape such as \x8C, while "values" holds the
// converted character. Columns count from 1: the line feed after ";x" is in column 3, and the mark
// after the 16 characters "31.03.2013 02:00" is in column 17. A finding about a line as a whole
// has the column null.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonLines,
    testing::Values(
        JsonCase{"ZoneNamesAndDates", false,
                 "TZN\r\n#\x8c\xae\xe1\xaa\xa2\xa0 866\r\n3\r\n0\x8c.04.1981\r\n4\r\n"
                 "\"1\\.04.198\r\n4\r\n01.04.1981\t\r\n4\r\n01.04.1981\r\n4 -5\r\n"
                 "01.01.1980\r\n5\r\n01.01.1980\r\n5\r\n"
                 "#\xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0 \"q\" \\\r\n1\r\n" +
                     Changes(10) + "#bad \xd0 \xff\x01\x7f\r\n1\r\n" + Changes(9),
                 {R"j({"file":"t.txt","line":4,"column":null,"severity":"warning",)j"
                  R"j("kind":"bad-date","message":"the date '0\\x8C.04.1981' does not convert )j"
                  R"j((the day '0\\x8C' is not a number): popr stores a bad date (-1)",)j"
                  R"j("values":{"text":"0)j" "\xd0\x9c" R"j(.04.1981","stored":-1}})j",
                  R"j({"file":"t.txt","line":6,"column":null,"severity":"warning",)j"
                  R"j("kind":"bad-date","message":"the date '\"1\\\\.04.198' does not convert )j"
                  R"j((the day '\"1' is not a number): popr stores a bad date (-1)",)j"
                  R"j("values":{"text":"\"1\\.04.198","stored":-1}})j",
                  R"j({"file":"t.txt","line":8,"column":null,"severity":"warning",)j"
                  R"j("kind":"bad-date","message":"the date '01.04.1981\\t' does not convert (a )j"
                  R"j(trailing blank): popr stores a bad date (-1)","values":{"text":"01.)j"
                  R"j(04.1981\u0009","stored":-1}})j",
                  R"j({"file":"t.txt","line":11,"column":1,"severity":"warning",)j"
                  R"j("kind":"second-value","message":"popr reads the value '4' and ignores the )j"
                  R"j(rest of the line, '-5', which looks like a second value","values":{)j"
                  R"j("value":"4","rest":"-5"}})j",
                  R"j({"file":"t.txt","line":12,"column":null,"severity":"warning",)j"
                  R"j("kind":"unsorted","message":"the date 01.01.1980 comes before line 10's )j"
                  R"j(01.04.1981: popr stores the dates in the order they stand",)j"
                  R"j("values":{"date":"01.01.1980","earlier_line":10,"earlier_date":"01.)j"
                  R"j(04.1981"}})j",
                  R"j({"file":"t.txt","line":14,"column":null,"severity":"warning",)j"
                  R"j("kind":"repeated","message":"the date 01.01.1980 repeats line 12's: popr )j"
                  R"j(stores both entries","values":{"date":"01.01.1980","earlier_line":12}})j",
                  R"j({"file":"t.txt","line":36,"column":null,"severity":"warning",)j"
                  R"j("kind":"overflow","message":"the zone '#\\xD0\\x9C\\xD0\\xBE\\xD1\\x81\\xD0)j"
                  R"j(\\xBA\\xD0\\xB2\\xD0\\xB0 \"q\" \\\\' has more changes than its 10 entries )j"
                  R"j(hold: this change replaces the zone's last entry, line 34's change, which )j"
                  R"j(is lost","values":{"zone":"#)j"
                  "\xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0" R"j( \"q\" \\","entries":10,)j"
                  R"j("replaced_line":34,"lost":1,"kept_line":36}})j",
                  R"j({"file":"t.txt","line":55,"column":null,"severity":"note",)j"
                  R"j("kind":"full-zone","message":"the zone '#bad \\xD0 \\xFF\\x01\\x7F' )j"
                  R"j(reaches its limit of 10 entries: popr prints 'Error: Number of Time )j"
                  R"j(Changes for Zone is LIMITED to 10! (Line 56)' here, though nothing is )j"
                  R"j(lost","values":{"zone":"#bad )j" "\xe2\x95\xa8" R"j( )j" "\xc2\xa0"
                  R"j(\u0001\u007f","entries":10,"message_line":56}})j"}},
        JsonCase{"LineEndsAndMarks", false,
                 "TMZ zones\r\n#z\r\n3\r\n" + std::string(300, 'c') + "\r\n4\r\n;x\ny\r\n"
                 "01.11.1981\r\n" + std::string(31, '0') + "12\r\n\x1a" "x\r\n",
                 {R"j({"file":"t.txt","line":1,"column":null,"severity":"warning",)j"
                  R"j("kind":"first-line","message":"the first line 'TMZ zones' is not TMZ or )j"
                  R"j(TZN: popr takes the format TZN","values":{"text":"TMZ zones"}})j",
                  R"j({"file":"t.txt","line":4,"column":null,"severity":"warning",)j"
                  R"j("kind":"long-line","message":"a line of 300 characters: popr reads only )j"
                  R"j(its first 255","values":{"length":300,"read":255}})j",
                  R"j({"file":"t.txt","line":4,"column":null,"severity":"warning",)j"
                  R"j("kind":"bad-date","message":"the date 'cccccccccccccccccccccccccccccccccccc)j"
                  R"j(cccc...' does not convert (255 characters, not ten): popr stores a bad )j"
                  R"j(date (-1)","values":{"text":"cccccccccccccccccccccccccccccccccccccccccccccc)j"
                  R"j(ccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc)j"
                  R"j(ccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc)j"
                  R"j(ccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc","stored":-1}})j",
                  R"j({"file":"t.txt","line":6,"column":3,"severity":"warning","kind":"li)j"
                  R"j(ne-ends","message":"this line ends in a line feed alone, which popr does )j"
                  R"j(not take as a line end: it reads this line and the next as one",)j"
                  R"j("values":{"lines":1}})j",
                  R"j({"file":"t.txt","line":9,"column":1,"severity":"warning","kind":"lo)j"
                  R"j(ng-value","message":"the number '000000000000000000000000000000012' runs )j"
                  R"j(on past the 32 characters popr reads of a number: it reads )j"
                  R"j('00000000000000000000000000000001' and ignores the rest","values":{)j"
                  R"j("number":"000000000000000000000000000000012","read":"00000000000000)j"
                  R"j(000000000000000001"}})j",
                  R"j({"file":"t.txt","line":10,"column":1,"severity":"warning",)j"
                  R"j("kind":"eof-mark","message":"an end-of-file mark (Ctrl-Z): popr stops )j"
                  R"j(reading here and ignores the 3 bytes after it","values":{"ignored_b)j"
                  R"j(ytes":3}})j"}},
        JsonCase{"WholeValueOutOfRange", false, Tzn + "01.04.1981\r\n-129\r\n",
                 {R"j({"file":"t.txt","line":5,"column":1,"severity":"error","kind":"range",)j"
                  R"j("message":"the value -129 is outside -128..127: popr stops with error 201",)j"
                  R"j("values":{"value":-129,"error":201}})j"}},
        JsonCase{"RealTooLarge", false, Tmz + "01.04.1981\r\n1E39\r\n",
                 {R"j({"file":"t.txt","line":5,"column":1,"severity":"error","kind":"too-large",)j"
                  R"j("message":"the value '1E39' is too large for single precision: popr stops )j"
                  R"j(with error 205","values":{"token":"1E39","error":205}})j"}},
        JsonCase{"CommentForAValue", false, "#a\r\n#b\r\n;c\r\n",
                 {R"j({"file":"t.txt","line":1,"column":null,"severity":"warning",)j"
                  R"j("kind":"first-line","message":"the first line is a zone header, not TMZ or )j"
                  R"j(TZN: popr takes the format TZN, and the line as the first zone's header",)j"
                  R"j("values":{"text":"#a"}})j",
                  R"j({"file":"t.txt","line":2,"column":1,"severity":"error","kind":"bad-value",)j"
                  R"j("message":"a zone header where the value of the zone header (line 1) is )j"
                  R"j(due: popr stops with error 106","values":{"token":"#b","due_line":1,)j"
                  R"j("error":106}})j"}},
        JsonCase{"LastZoneNotWritten", false, Tzn + "x\r\n01.04.1981\r\n4\r\n#last\r\n",
                 {R"j({"file":"t.txt","line":4,"column":null,"severity":"warning",)j"
                  R"j("kind":"short-line","message":"a single character, 'x', on its line: popr )j"
                  R"j(skips the line","values":{"text":"x"}})j",
                  R"j({"file":"t.txt","line":7,"column":null,"severity":"warning",)j"
                  R"j("kind":"no-value","message":"the table ends after this zone header, with )j"
                  R"j(no value: popr writes no record for this zone",)j"
                  R"j("values":{"written":false}})j"}},
        JsonCase{"LastZoneWritten", false, "TZN\r\n01.04.1981\r\n4\r\n#a\r\n\r\n",
                 {R"j({"file":"t.txt","line":2,"column":null,"severity":"warning",)j"
                  R"j("kind":"dropped","message":"the date line '01.04.1981' comes before the )j"
                  R"j(first zone header: popr drops it, with its value","values":{"text":)j"
                  R"j("01.04.1981"}})j",
                  R"j({"file":"t.txt","line":4,"column":null,"severity":"warning",)j"
                  R"j("kind":"no-value","message":"the table ends after this zone header, with )j"
                  R"j(no value: popr stores the value 0","values":{"written":true}})j"}},
        JsonCase{"SummerBlocks", true,
                 "10\r\n1\r\n28.03.2010 02:00 LASTSUNDAY\r\n31.10.2010 03:00 LASTSUNDAY\r\n"
                 "4000\r\n1 2\r\n28.03.2010 2:00\r\n31.10.2010 24:00\r\n"
                 "2011\r\n1\r\n27.03.2012 02:00 LASTSUNDAY\r\n30.10.2011 0x:00 LAST \x8c\r\n"
                 "2009\r\n1\r\n21.03.2009 02:00 LASTSUNDAY" + std::string(300, ' ') + "x\r\n"
                 "25.10.2009 03:00\r\n"
                 "2011\r\n1\r\n; no summer time this year\r\n30.10.2011 03:00\r\n"
                 "2012\r\n-1\r\n20.05.2012 03:00\r\n28.03.2012 02:00\r\n"
                 "2013\r\n1\r\n31.03.2013 02:00\x1a" "; x\r\n2014\r\n",
                 {R"j({"file":"t.txt","line":1,"column":null,"severity":"warning",)j"
                  R"j("kind":"bad-year","message":"the year line '10' is not four digits: popr )j"
                  R"j(stores a bad date (-1) for the block's year","values":{"text":"10",)j"
                  R"j("year":null}})j",
                  R"j({"file":"t.txt","line":5,"column":null,"severity":"warning",)j"
                  R"j("kind":"bad-year","message":"the year 4000 is outside -4710..3999: popr )j"
                  R"j(stores a bad date (-1) for the block's year","values":{"text":"4000",)j"
                  R"j("stored":-1}})j",
                  R"j({"file":"t.txt","line":6,"column":1,"severity":"warning","kind":"se)j"
                  R"j(cond-value","message":"popr reads the value '1' and ignores the rest of )j"
                  R"j(the line, '2', which looks like a second value","values":{"value":"1",)j"
                  R"j("rest":"2"}})j",
                  R"j({"file":"t.txt","line":7,"column":null,"severity":"warning",)j"
                  R"j("kind":"short-switch","message":"the summer switch line '28.03.2010 2:00' )j"
                  R"j(is shorter than its 16 columns: popr reads the time '2:00' as 00:00",)j"
                  R"j("values":{"switch":"summer","text":"28.03.2010 2:00","time":"2:00",)j"
                  R"j("stored":"00:00"}})j",
                  R"j({"file":"t.txt","line":7,"column":null,"severity":"warning",)j"
                  R"j("kind":"last-sunday","message":"28.03.2010 is the last Sunday of its month,)j"
                  R"j( but the line does not say LASTSUNDAY: popr stores the flag 0",)j"
                  R"j("values":{"date":"28.03.2010","stored":0}})j",
                  R"j({"file":"t.txt","line":8,"column":null,"severity":"warning",)j"
                  R"j("kind":"bad-time","message":"the winter switch time '24:00' is out of )j"
                  R"j(range (00:00 to 23:59): popr stores -1","values":{"switch":"winter",)j"
                  R"j("time":"24:00","stored":-1}})j",
                  R"j({"file":"t.txt","line":8,"column":null,"severity":"warning",)j"
                  R"j("kind":"last-sunday","message":"31.10.2010 is the last Sunday of its month,)j"
                  R"j( but the line does not say LASTSUNDAY: popr stores the flag 0",)j"
                  R"j("values":{"date":"31.10.2010","stored":0}})j",
                  R"j({"file":"t.txt","line":11,"column":null,"severity":"warning",)j"
                  R"j("kind":"switch-year","message":"the summer switch date 27.03.2012 is )j"
                  R"j(outside the block's year 2011 (line 9)","values":{"switch":"summer",)j"
                  R"j("date":"27.03.2012","year":2011,"year_line":9}})j",
                  R"j({"file":"t.txt","line":11,"column":null,"severity":"warning",)j"
                  R"j("kind":"last-sunday","message":"the line says LASTSUNDAY, but 27.03.2012 )j"
                  R"j(is not the last Sunday of its month (25.03.2012 is)","values":{"dat)j"
                  R"j(e":"27.03.2012","last_sunday":"25.03.2012","stored":1}})j",
                  R"j({"file":"t.txt","line":12,"column":null,"severity":"warning",)j"
                  R"j("kind":"bad-time","message":"the winter switch time '0x:00' cannot be )j"
                  R"j(read: popr takes 00:00","values":{"switch":"winter","time":"0x:00",)j"
                  R"j("stored":"00:00"}})j",
                  R"j({"file":"t.txt","line":12,"column":null,"severity":"warning",)j"
                  R"j("kind":"keyword","message":"'LAST \\x8C' after the time is not LASTSUNDAY: )j"
                  R"j(popr stores the flag 0","values":{"keyword":"LAST )j" "\xd0\x9c"
                  R"j(","stored":0}})j",
                  R"j({"file":"t.txt","line":13,"column":null,"severity":"warning",)j"
                  R"j("kind":"unsorted","message":"the year 2009 comes after line 9's 2011: popr )j"
                  R"j(stores the blocks in the order they stand","values":{"year":2009,)j"
                  R"j("earlier_line":9,"earlier_year":2011}})j",
                  R"j({"file":"t.txt","line":15,"column":null,"severity":"warning",)j"
                  R"j("kind":"long-line","message":"a line of 328 characters: popr reads only )j"
                  R"j(its first 271","values":{"length":328,"read":271}})j",
                  R"j({"file":"t.txt","line":15,"column":null,"severity":"warning",)j"
                  R"j("kind":"last-sunday","message":"the line says LASTSUNDAY, but 21.03.2009 )j"
                  R"j(is not the last Sunday of its month (29.03.2009 is)","values":{"dat)j"
                  R"j(e":"21.03.2009","last_sunday":"29.03.2009","stored":1}})j",
                  R"j({"file":"t.txt","line":16,"column":null,"severity":"warning",)j"
                  R"j("kind":"last-sunday","message":"25.10.2009 is the last Sunday of its month,)j"
                  R"j( but the line does not say LASTSUNDAY: popr stores the flag 0",)j"
                  R"j("values":{"date":"25.10.2009","stored":0}})j",
                  R"j({"file":"t.txt","line":17,"column":null,"severity":"warning",)j"
                  R"j("kind":"repeated","message":"the year 2011 repeats line 9's: popr stores )j"
                  R"j(both blocks","values":{"year":"2011","earlier_line":9}})j",
                  R"j({"file":"t.txt","line":19,"column":null,"severity":"warning",)j"
                  R"j("kind":"block-gap","message":"a comment where the summer switch line is )j"
                  R"j(due: popr takes it as that line (a bad date)","values":{"switch":"summer",)j"
                  R"j("text":"; no summer time this year"}})j",
                  R"j({"file":"t.txt","line":20,"column":null,"severity":"warning",)j"
                  R"j("kind":"last-sunday","message":"30.10.2011 is the last Sunday of its month,)j"
                  R"j( but the line does not say LASTSUNDAY: popr stores the flag 0",)j"
                  R"j("values":{"date":"30.10.2011","stored":0}})j",
                  R"j({"file":"t.txt","line":27,"column":null,"severity":"warning",)j"
                  R"j("kind":"last-sunday","message":"31.03.2013 is the last Sunday of its month,)j"
                  R"j( but the line does not say LASTSUNDAY: popr stores the flag 0",)j"
                  R"j("values":{"date":"31.03.2013","stored":0}})j",
                  R"j({"file":"t.txt","line":27,"column":17,"severity":"warning",)j"
                  R"j("kind":"block-gap","message":"an end-of-file mark (Ctrl-Z) and a comment )j"
                  R"j(where the winter switch line is due: popr reads on past the mark and takes )j"
                  R"j(them as that line (a bad date)","values":{"switch":"winter","text":"; x"}})j",
                  R"j({"file":"t.txt","line":28,"column":null,"severity":"warning",)j"
                  R"j("kind":"short-block","message":"the table ends after this year line: popr )j"
                  R"j(stores the block with the value 0 and bad switch dates","values":{")j"
                  R"j(stored":0}})j"}},
        JsonCase{"SummerEndsInTheBlock", true,
                 "2010\r\n1\r\n28.03.2010\r\n02:00\r\n\x1a" "2011\r\n",
                 {R"j({"file":"t.txt","line":3,"column":null,"severity":"warning",)j"
                  R"j("kind":"short-switch","message":"the summer switch line '28.03.2010' is )j"
                  R"j(shorter than its 16 columns: popr takes its line end for column 11 and )j"
                  R"j(reads the time from the next line, which it takes in as well",)j"
                  R"j("values":{"switch":"summer","text":"28.03.2010"}})j",
                  R"j({"file":"t.txt","line":5,"column":1,"severity":"warning","kind":"eof-mark",)j"
                  R"j("message":"an end-of-file mark (Ctrl-Z) in the winter switch line: popr )j"
                  R"j(takes it for column 11 and reads on past it, the time '2011' and the rest )j"
                  R"j(of the line after it","values":{"switch":"winter","time":"2011"}})j",
                  R"j({"file":"t.txt","line":5,"column":null,"severity":"warning",)j"
                  R"j("kind":"bad-date","message":"the winter switch date '' does not convert (0 )j"
                  R"j(characters, not ten): popr stores a bad date (-1)","values":{"switc)j"
                  R"j(h":"winter","text":"","stored":-1}})j"}},
        JsonCase{"SummerValueOutOfRange", true, "2010\r\n128\r\n",
                 {R"j({"file":"t.txt","line":2,"column":1,"severity":"error","kind":"range",)j"
                  R"j("message":"the value 128 is outside -128..127: popr stops with error 201",)j"
                  R"j("values":{"value":128,"error":201}})j"}}),
    CaseName());

// A switch line's LASTSUNDAY against the calendar, on every day of years
// of both calendars: the line that says it on a day that is not its
// month's last Sunday, and the line that does not on one that is, draw a
// finding, and no other line does.
TEST(LastSunday, FindingsOnEveryDayAsTheCalendarHasIt) {
  // Grows into one summer table with a block for each day, so that a single run checks them all.
  // At four lines a block, seven years make some 10,000 lines, far below the 65,535 that a table
  // may have.
  std::string table;
  // The line of the one finding each block must draw, in the order of the blocks and so in rising
  // order.
  std::vector<uint32_t> expected;
  // The line on which the next block's year line will stand, counted from 1 as in the diagnostics.
  uint32_t line = 1;
  // The years lie on both sides of the change of calendar in 1582. 1000 is a leap year in the
  // Julian calendar only, 1900 is a common year in the Gregorian, 2024 is a leap year there, and
  // 3999 is the last year popr takes, as the bad-year message says.
  for (int16_t year : {1, 1000, 1582, 1583, 1900, 2024, 3999}) {
    // Date is a running day number, so adding one gives the next day across the ends of months.
    // Both ends of the year are included.
    for (Date day = DMYtoDate(1, 1, year); day <= DMYtoDate(31, 12, year); ++day) {
      std::string date(CalendarDateText(day).View());
      if (date.empty()) continue;  // a Julian 29 February the calendar refuses
      // The text is dd.mm.yyyy, so substr(6) is the year. The same day serves for both switches,
      // first without the word and then with it, so exactly one of the two lines is wrong whatever
      // the day is. The times 02:00 and 03:00 keep the summer switch before the winter switch, and
      // the date lies in the block's own year.
      table += date.substr(6) + "\r\n1\r\n" + date + " 02:00\r\n" + date + " 03:00 LASTSUNDAY\r\n";
      bool last = day == LastSundayOfMonth(day);
      // Sunday 31.03.2024 is the last of its month, so the finding belongs on the block's third
      // line, which lacks the word: line + 2. On 30.03.2024, a Saturday, the third line is right
      // and the fourth, which says LASTSUNDAY, is wrong: line + 3.
      expected.push_back(last ? line + 2 : line + 3);
      // Moves on by the four lines just added. A day skipped above added none, so it must not
      // reach this step, or each later expectation would be off by four.
      line += 4;
    }
  }
  TempDir dir;
  // Calls CheckTable itself instead of the program, since the diagnostics carry kind and line as
  // values and no text has to be taken apart. The overload without a taker collects them in the
  // report.
  TableReport report = CheckTable(dir.Write("t.txt", table), TableKind::Summer);
  std::vector<uint32_t> found;
  for (const Diagnostic& d : report.diagnostics) {
    // The other kinds have to be left out: the blocks of one year repeat its year line, so the
    // table also draws a repeated finding for block after block.
    if (d.kind == FindingKind::LastSunday) found.push_back(d.line);
  }
  // Compares the two lists as wholes, so a finding missed, one too many or one given twice fails
  // the test, not only one on a wrong line.
  EXPECT_EQ(found, expected);
}

// The example tables of the manual are clean.
TEST(Examples, GiveNoOutputAndStatusZero) {
  // POPR_EXAMPLES has to be defined by the build as a string literal, because it is joined to the
  // literal after it. The second name has no extension on purpose: zones_tzn is opened as
  // zones_tzn.txt. The summer table needs its option in front, since zones are the default.
  const std::vector<std::vector<std::string>> runs = {
      {POPR_EXAMPLES "/zones_tmz.txt"},
      {POPR_EXAMPLES "/zones_tzn"},
      {"--summer", POPR_EXAMPLES "/summer.txt"},
  };
  for (const auto& args : runs) {
    // Adds the table's path, the last argument of the run, to a failure message; the three checks
    // below look the same for each table.
    SCOPED_TRACE(args.back());
    Output run = RunChecker(args);
    // Even a note would show here, though it would leave the status at 0, so this is stricter than
    // the check of the status.
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 0);
  }
}

// A table from a named pipe is read once, as popr reads it: the check ends
// when the writer has written it and gone.
TEST(Examples, TableFromANamedPipeIsReadOnce) {
  // Path only names the file. Nothing may exist there yet, because mkfifo fails on a name that is
  // taken.
  TempDir dir;
  std::string path = dir.Path("t.txt");
  // ASSERT ends the test here on failure: without the pipe there is nothing for the writer and the
  // checker to meet at.
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  // Opening a named pipe for writing waits until someone opens it for reading, and the other way
  // round. The writer therefore needs a thread of its own; in a single thread the first open would
  // wait forever.
  std::thread writer([&path] {
    int fd = open(path.c_str(), O_WRONLY);
    if (fd < 0) return;
    const std::string table = "TMZ\r\n#1 A\r\n3\r\n01.04.81\r\n4\r\n";
    // The table is 27 bytes long, far less than PIPE_BUF, so one write puts it into the pipe
    // whole. Its fourth line has the date with a two-digit year that the test expects to be
    // reported.
    EXPECT_EQ(write(fd, table.data(), table.size()), static_cast<ssize_t>(table.size()));
    // Closing the only writing end is what gives the checker its end of file; until then its
    // reading would wait for more. A second open of the pipe after this would wait for a writer
    // that no longer comes.
    close(fd);
  });
  Output run = RunChecker({path}, dir.Dir());
  // Has to come before the end of the test: the thread uses path by reference, and destroying a
  // std::thread that has not been joined ends the program.
  writer.join();
  EXPECT_EQ(run.err,
            "t.txt:4: warning: the date '01.04.81' does not convert (eight characters: the year "
            "needs four digits): popr stores a bad date (-1) [bad-date]\n");
  // The bad date is a warning, so the status is 1; a pipe that could not be read would give 2.
  EXPECT_EQ(run.status, 1);
}

// "-" is the standard input, a pipe as much as a file.
TEST(Examples, TableFromTheStandardInput) {
  TempDir dir;
  std::string path = dir.Write("t.txt", Tzn + "01.04.81\r\n4\r\n");
  Output run;
  {
    // Puts the file on descriptor 0, the one LoadTable reads when the name is "-". The object
    // lives to the end of the block, so it covers the whole run.
    testkit::Redirect in(0, path, O_RDONLY);
    // --zones names the default and changes nothing here. No directory is passed for cutting,
    // since the path never reaches the output.
    run = RunChecker({"--zones", "-"});
  }
  // The line starts with "(standard input)" and not with "-" or "-.txt": for this table the report
  // shows a name of its own and not the one with the default extension.
  EXPECT_EQ(run.err,
            "(standard input):4: warning: the date '01.04.81' does not convert (eight characters: "
            "the year needs four digits): popr stores a bad date (-1) [bad-date]\n");
  EXPECT_EQ(run.status, 1);
}

// A table's findings go to the standard error in writes of whole lines,
// as many as fit in what a pipe takes whole (PIPE_BUF bytes) in each, so
// that the lines of two programs writing into one pipe never mix.
TEST(Examples, FindingsGoOutInWritesOfWholeLinesThatAPipeTakesWhole) {
  TempDir dir;
  // Starts with a proper header so that each line added below belongs to a zone and is checked as
  // a date or a value.
  std::string table = Tzn;
  // Each date has a two-digit year and draws a finding of more than 130 bytes, so 300 of them make
  // over 39,000 bytes, many times the 4,096 of PIPE_BUF on Linux. The values stay within 0..99,
  // because one above 127 would stop the reading with error 201 and cut the findings short.
  for (int k = 0; k < 300; ++k) table += "01.04.81\r\n" + std::to_string(k % 100) + "\r\n";
  std::string path = dir.Write("t.txt", table);
  std::vector<std::string> writes;
  Output run;
  {
    // Has to exist before the run to see its calls, and its log is read inside the same block,
    // before the object goes away.
    testkit::FaultFake fake;
    fake.KeepLog(true, true);
    // Run without the directory to cut, so that run.err keeps the bytes as they were written and
    // can be compared with the logged writes below.
    run = RunChecker({path});
    for (const testkit::Call& call : fake.Log(testkit::Op::Write)) {
      // Keeps the writes to the standard error only; writes to other descriptors have nothing to
      // do with how the findings are packed.
      if (call.fd == 2) writes.push_back(call.bytes);
    }
  }
  // With a single write the check on neighbouring writes would have nothing to compare. ASSERT
  // stops the test, since the loop would then pass without having proved anything.
  ASSERT_GT(writes.size(), 2u);
  std::string all;
  for (size_t k = 0; k < writes.size(); ++k) {
    all += writes[k];
    // POSIX lets a write of up to PIPE_BUF bytes go into a pipe in one piece; a longer one may be
    // mixed with what another program writes.
    EXPECT_LE(writes[k].size(), static_cast<size_t>(PIPE_BUF)) << k;
    // A write that ended inside a line would let another program's output come between its two
    // halves, even if each half went in whole.
    EXPECT_EQ(writes[k].back(), '\n') << k;
    if (k + 1 < writes.size()) {
      // Shows that no write ends too early: the first line of the next one would not have fitted.
      // The position of the line feed plus 1 is that line's length. With a PIPE_BUF of 4,096, a
      // write of 4,000 bytes before a line of 140 passes, as 4,140 is too much, while one of 3,900
      // fails, as 4,040 would have fitted. The last write has no successor and may be short.
      EXPECT_GT(writes[k].size() + writes[k + 1].find('\n') + 1, static_cast<size_t>(PIPE_BUF)) << k;
    }
  }
  // Put together in order, the writes give the complete output, so the packing has neither lost,
  // doubled nor moved a line.
  EXPECT_EQ(all, run.err);
  EXPECT_EQ(run.status, 1);
}

// A command line and what it must print and return. It has no field for the standard output,
// because the test expects that to stay empty in each case; options that print there are tested
// separately below.
struct OptionCase : testkit::Case {
  // Given to the program in this order, which matters: --summer and --zones apply to the files
  // after them.
  std::vector<std::string> args;  // in a directory of the fixture files below
  // The whole standard error, findings and the program's own messages alike, with line feeds.
  std::string err;
  // The worst result over all files: 2 outranks 1, and 1 outranks 0.
  int status;
};


// Holds no state. The unnamed namespace keeps it apart from the Options that check.cpp fills from
// the command line, which is a different type.
class Options : public testing::TestWithParam<OptionCase> {};

// Lays out the same six fixtures for each case and runs the command line among them, so a case can
// name files without a path. Each fixture table has at most one finding, so the output shows which
// files were checked and in what order. missing.txt is never created; the cases that name it test
// a table that cannot be opened.
TEST_P(Options, SetWhatIsPrintedAndTheStatus) {
  const OptionCase& c = GetParam();
  TempDir dir;
  dir.Write("clean.txt", Tzn + "01.04.1981\r\n4\r\n");
  dir.Write("warning.txt", Tzn + "01.04.81\r\n4\r\n");
  dir.Write("error.txt", Tzn + "01.04.1981\r\n4x\r\n");
  dir.Write("summer.txt", "2010\r\n1\r\n28.03.2010 02:00\r\n31.10.2010 03:00 LASTSUNDAY\r\n");
  // Nine changes and the header's value fill the zone's ten entries without losing one, which
  // draws a note and nothing else.
  dir.Write("note.txt", Tzn + Changes(9));
  // A directory with the name of a table: it exists, but opening it as a table is refused with
  // error 5, not with 2 as for a missing file.
  dir.MakeDir("directory.txt");
  Output run;
  {
    // Makes the bare names in the arguments refer to the fixtures, and keeps the directory out of
    // the expected messages. That is why RunChecker gets no directory to cut.
    WorkingDir in(dir.Dir());
    run = RunChecker(c.args);
  }
  EXPECT_EQ(run.err, c.err);
  // None of these cases uses --json, --help or --version, so the standard output has to stay empty
  // even after a usage mistake.
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.status, c.status);
}

const std::string WarningLine =
    "warning.txt:4: warning: the date '01.04.81' does not convert (eight characters: the year "
    "needs four digits): popr stores a bad date (-1) [bad-date]\n";
// Differs from WarningLine only in the word error. --werror changes the severity of a diagnostic
// and nothing else, so the message, the line and the kind have to stay the same.
const std::string WerrorLine =
    "warning.txt:4: error: the date '01.04.81' does not convert (eight characters: the year "
    "needs four digits): popr stores a bad date (-1) [bad-date]\n";
const std::string ErrorLine =
    "error.txt:5: error: '4x' is not a number: popr stops with error 106 [bad-value]\n";
const std::string SummerLine =
    "summer.txt:3: warning: 28.03.2010 is the last Sunday of its month, but the line does not "
    "say LASTSUNDAY: popr stores the flag 0 [last-sunday]\n";
const std::string NoteLine =
    "note.txt:19: note: the zone '#zone' reaches its limit of 10 entries: popr prints 'Error: "
    "Number of Time Changes for Zone is LIMITED to 10! (Line 20)' here, though nothing is lost "
    "[full-zone]\n";
// Follows the message of a usage mistake. A file that cannot be read gives status 2 as well, but
// without this line, since the command itself was right.
const std::string TryHelp = "Try 'popr-check --help' for more information.\n";

// The cases pair a change of option with a fixture whose plain result is known. Ignoring bad-date
// takes warning.txt from 1 to 0, because an ignored finding does not count, while -q prints
// nothing and still returns 1. A missing zones table and a missing summer table give different
// messages: popr stops at the first and skips the pass for the second. After "--" the argument -q
// is a file name and becomes -q.txt.
INSTANTIATE_TEST_SUITE_P(
    Cases, Options,
    testing::Values(
        OptionCase{"CleanTable", {"clean.txt"}, "", 0},
        OptionCase{"NameWithoutExtensionGetsTxt", {"warning"}, WarningLine, 1},
        OptionCase{"NoteDoesNotCount", {"note.txt"}, NoteLine, 0},
        OptionCase{"FilesInTheirOrderAndTheWorstStatus",
                   {"error.txt", "clean.txt", "warning.txt"}, ErrorLine + WarningLine, 1},
        OptionCase{"AFileThatCannotBeReadIsWorseThanFindings", {"warning.txt", "missing.txt"},
                   WarningLine +
                       "popr-check: missing.txt: cannot be read: no such file (popr stops with "
                       "error 2)\n",
                   2},
        OptionCase{"SummerForTheFilesAfterIt", {"warning.txt", "--summer", "summer.txt"},
                   WarningLine + SummerLine, 1},
        OptionCase{"ZonesAgainAfterSummer", {"--summer", "summer.txt", "--zones", "warning.txt"},
                   SummerLine + WarningLine, 1},
        OptionCase{"IgnoreSilencesAKind", {"--ignore", "bad-date", "warning.txt"}, "", 0},
        OptionCase{"IgnoreWithEquals", {"--ignore=last-sunday", "--summer", "summer.txt"}, "", 0},
        OptionCase{"IgnoringAnotherKindKeepsTheFinding", {"--ignore", "eof-mark", "warning.txt"},
                   WarningLine, 1},
        OptionCase{"WerrorReportsWarningsAsErrors", {"--werror", "warning.txt"}, WerrorLine, 1},
        OptionCase{"WerrorLeavesNotesAlone", {"--werror", "note.txt"}, NoteLine, 0},
        OptionCase{"QuietPrintsNothing", {"-q", "warning.txt"}, "", 1},
        OptionCase{"QuietWithAnError", {"--quiet", "error.txt", "missing.txt"}, "", 2},
        OptionCase{"MissingZonesTable", {"missing"},
                   "popr-check: missing.txt: cannot be read: no such file (popr stops with error "
                   "2)\n",
                   2},
        OptionCase{"MissingSummerTable", {"--summer", "missing.txt"},
                   "popr-check: missing.txt: cannot be read: no such file (popr skips the summer "
                   "pass without a message)\n",
                   2},
        OptionCase{"DirectoryForATable", {"directory.txt"},
                   "popr-check: directory.txt: cannot be read: access denied (popr stops with "
                   "error 5)\n",
                   2},
        OptionCase{"DoubleDashEndsTheOptions", {"--", "-q"},
                   "popr-check: -q.txt: cannot be read: no such file (popr stops with error 2)\n",
                   2},
        OptionCase{"NoTable", {}, "popr-check: no table to check\n" + TryHelp, 2},
        OptionCase{"StandardInputTwice", {"-", "--summer", "-"},
                   "popr-check: the standard input (-) can be read once only\n" + TryHelp, 2},
        OptionCase{"OnlyOptions", {"--summer", "-q"}, "popr-check: no table to check\n" + TryHelp,
                   2},
        OptionCase{"UnknownOption", {"--frobnicate", "clean.txt"},
                   "popr-check: unknown option '--frobnicate'\n" + TryHelp, 2},
        OptionCase{"UnknownShortOption", {"-x", "clean.txt"},
                   "popr-check: unknown option '-x'\n" + TryHelp, 2},
        OptionCase{"UnknownKindToIgnore", {"--ignore", "bad-dates", "clean.txt"},
                   "popr-check: no kind of finding is named 'bad-dates'\n" + TryHelp, 2},
        OptionCase{"IgnoreWithoutAName", {"clean.txt", "--ignore"},
                   "popr-check: option '--ignore' needs a value\n" + TryHelp, 2},
        OptionCase{"ValueForAFlag", {"--werror=yes", "clean.txt"},
                   "popr-check: option '--werror' takes no value\n" + TryHelp, 2}),
    CaseName());

// Walks over FindingKinds, the same table the help text is made from, so a new kind is covered
// without a change here.
TEST(CheckHelp, ListsEveryKindOfFinding) {
  // The unknown option after --help must not turn the run into a usage mistake: the status is
  // still 0 and the standard error empty.
  Output run = RunChecker({"--help", "--frobnicate"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // Searching backwards from position 0 can match only at the very start, so this tests that the
  // output begins with the usage line.
  EXPECT_EQ(run.out.rfind("Usage: popr-check [OPTION]... [--summer] FILE...\n", 0), 0u);
  for (const FindingKindInfo& kind : FindingKinds) {
    // The line feed and two blanks in front and the blank behind make sure that the name stands as
    // an entry of the list. Without them a name would also be found inside a longer word or in the
    // text that describes another kind. The blank behind comes from the padding to 14 columns, so
    // it needs a name shorter than that.
    EXPECT_NE(run.out.find("\n  " + std::string(kind.name) + " "), std::string::npos) << kind.name;
  }
}

// Takes the number from the Version constant, so the test holds when the version changes and fails
// if the program prints another one.
TEST(CheckHelp, VersionIsTheProjectVersion) {
  Output run = RunChecker({"--version"});
  EXPECT_EQ(run.status, 0);
  // Compares the complete output: the program's name, a blank, the version and one line feed, with
  // nothing before or after.
  EXPECT_EQ(run.out, std::string("popr-check ") + Version + "\n");
  EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace popr::check
