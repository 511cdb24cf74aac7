// popr-diff on hand-made pairs of record files: the exact listing, JSON Lines
// and status of each kind of change; then folders, names and bad input.

#include "popr-diff/diff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/capture.h"
#include "tests/support/cases.h"
#include "tests/support/files.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

namespace popr {
namespace {

using testkit::Earliest;
using testkit::Occurrences;
using testkit::OpeningRecord;
using testkit::ClosingRecord;
using testkit::SomRecord;
using testkit::TmzRecord;
using testkit::TznRecord;

// Day numbers worked out by hand: 1 April and 1 October 1981, 1 January
// 2010, 28 March and 31 October 2010, 27 March 2011.
constexpr int32_t Apr1981 = 44695, Oct1981 = 44878, Jan2010 = 55197, Mar2010 = 55283, Oct2010 = 55500;
// 1 January 2011 is 365 days after Jan2010: 55197 + 365 = 55562. Mar2011 lies 85 days after that,
// on 27 March, and Oct2011 302 days after it, on 30 October, the date that the summer cases expect
// in their output.
constexpr int32_t Jan2011 = 55562, Mar2011 = 55647, Oct2011 = 55864;

// Runs the program through its entry function with args as its arguments, and gives back its
// output, its messages and its exit status.
testkit::StreamsResult Diff(const std::vector<std::string>& args) {
  return testkit::RunCompanion(RunDiff, "popr-diff", args);
}

// One pair of files with what each form of output must give. The bytes are written to files whose
// extension alone tells the kind, as no --kind is passed. An empty names table means that its
// option is left out, not that an empty table is read.
struct PairCase : testkit::Case {
  const char* extension;
  std::string oldBytes, newBytes;
  std::string oldNames, newNames;  // zones tables, when the zones are named
  std::string listing;             // with OLD and NEW for the files' paths
  std::string json;
  int status;
};

class Pairs : public testing::TestWithParam<PairCase> {};

// Replaces each from in text with to. The search goes on behind the inserted text, so a to that
// contains from is not replaced again. from must not be empty: an empty string is found at every
// position, and the loop would not end.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
  return text;
}

// Runs the same pair three times, as a listing, as JSON and quietly, and expects the same status
// each time, so the form of the output cannot change the verdict.
TEST_P(Pairs, GiveTheirListingJsonAndStatus) {
  const PairCase& c = GetParam();
  testkit::TempDir dir;
  std::string old = dir.Write(std::string("old.") + c.extension, c.oldBytes);
  std::string now = dir.Write(std::string("new.") + c.extension, c.newBytes);
  std::vector<std::string> names;
  if (!c.oldNames.empty()) names.insert(names.end(), {"--old-names", dir.Write("old.txt", c.oldNames)});
  if (!c.newNames.empty()) names.insert(names.end(), {"--new-names", dir.Write("new.txt", c.newNames)});
  // The temporary folder's path is not known when the cases are written, so the two file paths are
  // turned into OLD and NEW before the comparison.
  auto local = [&](const std::string& text) {
    return Replaced(Replaced(text, old, "OLD"), now, "NEW");
  };
  std::vector<std::string> args = names;
  args.insert(args.end(), {old, now});
  testkit::StreamsResult listing = Diff(args);
  EXPECT_EQ(listing.err, "");
  EXPECT_EQ(local(listing.out), c.listing);
  EXPECT_EQ(listing.status, c.status);
  // Put in front so that args[0] can be swapped for -q below, while the names options and the two
  // files stay as they are.
  args.insert(args.begin(), "--json");
  testkit::StreamsResult json = Diff(args);
  EXPECT_EQ(local(json.out), c.json);
  EXPECT_EQ(json.status, c.status);
  args[0] = "-q";
  testkit::StreamsResult quiet = Diff(args);
  EXPECT_EQ(quiet.out + quiet.err, "");
  EXPECT_EQ(quiet.status, c.status);
}

// One entry from the earliest date: the correction is 3 on every day.
const std::string Tzn1 = TznRecord({{Earliest, 3}});
// The correction is 3 up to 31 March 1981 and 4 from 1 April, so against Tzn1 it differs in one
// run that starts on day 44695 and goes on to the end of the calendar.
const std::string Tzn2 = TznRecord({{Earliest, 3}, {Apr1981, 4}});
// Another value on every day, so against Tzn1 the run covers the whole calendar, which the listing
// calls 'always'.
const std::string Tzn3 = TznRecord({{Earliest, 5}});
const std::string Zone = "\"kind\":\"tzn\",";
const std::string Files = "{\"old_file\":\"OLD\",\"new_file\":\"NEW\",";
// A difference that belongs to no run of days, such as a zone in one file only or a renumbered
// zone, has null in all four day fields.
const std::string NoDays = "\"first_day\":null,\"first_date\":null,\"last_day\":null,\"last_date\":null";
// A run to the end of the calendar has 782028 as its last day and null as its last date. In the
// same way a run from the start of the calendar has the first day -2399270 and a null first date.
const std::string FromApr1981 =
    "\"first_day\":44695,\"first_date\":\"01.04.1981\",\"last_day\":782028,\"last_date\":null";

// In DateMoved the old zone has 4 from day 44695 and the new one from 44878, so they differ from
// 44695 to 44877, the day before the new change, with 3 (was 4). Without names zones are matched
// by record number, so a zone inserted in front makes later records differ. With names A and B are
// found again and told as renumbered; the number after '#' is no part of the name. Three entries
// against two with equal corrections give only a note and status 0.
INSTANTIATE_TEST_SUITE_P(
    Zones, Pairs,
    testing::Values(
        PairCase{{"Identical"}, "tzn", Tzn2, Tzn2, "", "", "", "", 0},
        // popr writes an empty zone file for a table without zones.
        PairCase{{"EmptyFiles"}, "tmz", "", "", "", "", "", "", 0},
        PairCase{{"EmptyAgainstAZone"}, "tzn", "", Tzn1, "", "", "record 1: only in the new file (record 1)\n",
                 Files + Zone + "\"change\":\"zone-only-new\",\"zone\":null,\"old_record\":null,\"new_record\":1," +
                     NoDays + ",\"old\":null,\"new\":null}\n",
                 1},
        PairCase{{"OneChangeAdded"}, "tzn", Tzn1, Tzn2, "", "",
                 "record 1: from 01.04.1981: 4 (was 3)\n",
                 Files + Zone + "\"change\":\"corrections\",\"zone\":null,\"old_record\":1,\"new_record\":1," +
                     FromApr1981 + ",\"old\":3,\"new\":4}\n",
                 1},
        PairCase{{"OneChangeRemoved"}, "tzn", Tzn2, Tzn1, "", "",
                 "record 1: from 01.04.1981: 3 (was 4)\n",
                 Files + Zone + "\"change\":\"corrections\",\"zone\":null,\"old_record\":1,\"new_record\":1," +
                     FromApr1981 + ",\"old\":4,\"new\":3}\n",
                 1},
        PairCase{{"ValueChanged"}, "tzn", Tzn2, TznRecord({{Earliest, 3}, {Apr1981, 5}}), "", "",
                 "record 1: from 01.04.1981: 5 (was 4)\n",
                 Files + Zone + "\"change\":\"corrections\",\"zone\":null,\"old_record\":1,\"new_record\":1," +
                     FromApr1981 + ",\"old\":4,\"new\":5}\n",
                 1},
        PairCase{{"FirstValueChanged"}, "tmz", TmzRecord({{Earliest, 5.3211112f}, {Apr1981, 5.5f}}),
                 TmzRecord({{Earliest, 5.352778f}, {Apr1981, 5.5f}}), "", "",
                 "record 1: until 31.03.1981: 5.352778 (was 5.321111)\n",
                 Files + "\"kind\":\"tmz\",\"change\":\"corrections\",\"zone\":null,\"old_record\":1,"
                         "\"new_record\":1,\"first_day\":-2399270,\"first_date\":null,\"last_day\":44694,"
                         "\"last_date\":\"31.03.1981\",\"old\":5.321111,\"new\":5.352778}\n",
                 1},
        PairCase{{"DateMoved"}, "tzn", Tzn2, TznRecord({{Earliest, 3}, {Oct1981, 4}}), "", "",
                 "record 1: 01.04.1981 to 30.09.1981: 3 (was 4)\n",
                 Files + Zone + "\"change\":\"corrections\",\"zone\":null,\"old_record\":1,\"new_record\":1,"
                                "\"first_day\":44695,\"first_date\":\"01.04.1981\",\"last_day\":44877,\"last_date\":"
                                "\"30.09.1981\",\"old\":4,\"new\":3}\n",
                 1},
        PairCase{{"IdenticalCorrectionsFromOtherEntries"}, "tzn", Tzn2,
                 TznRecord({{Earliest, 3}, {44000, 3}, {Apr1981, 4}}), "", "",
                 "record 1: note: the same corrections from other entries (3 entries, was 2)\n",
                 Files + Zone + "\"change\":\"form\",\"zone\":null,\"old_record\":1,\"new_record\":1," + NoDays +
                     ",\"old\":null,\"new\":null,\"note\":\"the same corrections from other entries (3 entries, was "
                     "2)\"}\n",
                 0},
        PairCase{{"UnsortedEntries"}, "tzn", Tzn2, TznRecord({{Earliest, 3}, {Oct1981, 5}, {Apr1981, 4}}), "", "",
                 "record 1: note: compared entry by entry: its entries are not in day order in the new record\n"
                 "record 1: entry 2: 01.10.1981 5 (was 01.04.1981 4)\n"
                 "record 1: entry 3: 01.04.1981 4 (was none)\n",
                 Files + Zone + "\"change\":\"by-entry\",\"zone\":null,\"old_record\":1,\"new_record\":1," +
                     NoDays +
                     ",\"old\":null,\"new\":null,\"note\":\"compared entry by entry: its entries are not in day order "
                     "in the new record\"}\n" +
                     Files + Zone +
                     "\"change\":\"entry\",\"zone\":null,\"old_record\":1,\"new_record\":1,\"first_day\":"
                     "44878,\"first_date\":\"01.10.1981\",\"last_day\":44878,\"last_date\":\"01.10.1981\",\"entry\":"
                     "2,\"old\":\"01.04.1981 4\",\"new\":\"01.10.1981 5\"}\n" +
                     Files + Zone +
                     "\"change\":\"entry\",\"zone\":null,\"old_record\":1,\"new_record\":1,\"first_day\":"
                     "44695,\"first_date\":\"01.04.1981\",\"last_day\":44695,\"last_date\":\"01.04.1981\",\"entry\":"
                     "3,\"old\":null,\"new\":\"01.04.1981 4\"}\n",
                 1},
        PairCase{{"BadDateEntry"}, "tzn", TznRecord({{Earliest, 3}, {-1, 4}}), Tzn2, "", "",
                 "record 1: note: compared entry by entry: an entry holds the bad date in the old record\n"
                 "record 1: entry 2: 01.04.1981 4 (was bad date 4)\n",
                 Files + Zone + "\"change\":\"by-entry\",\"zone\":null,\"old_record\":1,\"new_record\":1," +
                     NoDays +
                     ",\"old\":null,\"new\":null,\"note\":\"compared entry by entry: an entry holds the bad date in "
                     "the old record\"}\n" +
                     Files + Zone +
                     "\"change\":\"entry\",\"zone\":null,\"old_record\":1,\"new_record\":1,\"first_day\":"
                     "44695,\"first_date\":\"01.04.1981\",\"last_day\":44695,\"last_date\":\"01.04.1981\",\"entry\":"
                     "2,\"old\":\"bad date 4\",\"new\":\"01.04.1981 4\"}\n",
                 1},
        PairCase{{"ZoneInsertedWithoutNames"}, "tzn", Tzn1 + Tzn2, Tzn3 + Tzn1 + Tzn2, "", "",
                 "record 1: always:          5 (was 3)\n"
                 "record 2: from 01.04.1981: 3 (was 4)\n"
                 "record 3: only in the new file (record 3)\n",
                 Files + Zone + "\"change\":\"corrections\",\"zone\":null,\"old_record\":1,\"new_record\":1,"
                                "\"first_day\":-2399270,\"first_date\":null,\"last_day\":782028,\"last_date\":null,"
                                "\"old\":3,\"new\":5}\n" +
                     Files + Zone + "\"change\":\"corrections\",\"zone\":null,\"old_record\":2,\"new_record\":2," +
                     FromApr1981 + ",\"old\":4,\"new\":3}\n" + Files + Zone +
                     "\"change\":\"zone-only-new\",\"zone\":null,\"old_record\":null,\"new_record\":3," + NoDays +
                     ",\"old\":null,\"new\":null}\n",
                 1},
        PairCase{{"ZoneInsertedWithNames"}, "tzn", Tzn1 + Tzn2, Tzn3 + Tzn1 + Tzn2,
                 "TZN\r\n#1 A\r\n3\r\n#2 B\r\n3\r\n01.04.1981\r\n4\r\n",
                 "TZN\r\n#1 X\r\n5\r\n#2 A\r\n3\r\n#3 B\r\n3\r\n01.04.1981\r\n4\r\n",
                 "X: only in the new file (record 1)\n"
                 "A: now record 2 (was record 1)\n"
                 "B: now record 3 (was record 2)\n",
                 Files + Zone + "\"change\":\"zone-only-new\",\"zone\":\"X\",\"old_record\":null,\"new_record\":1," +
                     NoDays + ",\"old\":null,\"new\":null}\n" + Files + Zone +
                     "\"change\":\"renumbered\",\"zone\":\"A\",\"old_record\":1,\"new_record\":2," + NoDays +
                     ",\"old\":\"record 1\",\"new\":\"record 2\"}\n" + Files + Zone +
                     "\"change\":\"renumbered\",\"zone\":\"B\",\"old_record\":2,\"new_record\":3," + NoDays +
                     ",\"old\":\"record 2\",\"new\":\"record 3\"}\n",
                 1},
        PairCase{{"ZoneRenamed"}, "tzn", Tzn1, Tzn1, "TZN\r\n#1 Moscow\r\n3\r\n", "TZN\r\n#1 Moskva\r\n3\r\n",
                 "Moscow: only in the old file (record 1)\n"
                 "Moskva: only in the new file (record 1)\n",
                 Files + Zone + "\"change\":\"zone-only-old\",\"zone\":\"Moscow\",\"old_record\":1,\"new_record\":null," +
                     NoDays + ",\"old\":null,\"new\":null}\n" + Files + Zone +
                     "\"change\":\"zone-only-new\",\"zone\":\"Moskva\",\"old_record\":null,\"new_record\":1," + NoDays +
                     ",\"old\":null,\"new\":null}\n",
                 1}),
    testkit::CaseName());

// The numbers are the first day of the year, the saving, and then day, second of the day and
// last-Sunday mark, first for the summer switch and then for the winter one. 7200 seconds is 02:00
// and 10800 is 03:00.
const std::string Som2010 = SomRecord(Jan2010, 1, Mar2010, 7200, 1, Oct2010, 10800, 1);
// The winter switch has no last-Sunday mark here. LastSundaySet compares this record with one that
// has the mark, so that the mark is all that changes.
const std::string Som2011 = SomRecord(Jan2011, 1, Mar2011, 7200, 1, Oct2011, 10800, 0);
const std::string Summer = "\"kind\":\"som\",";

// SwitchMovedByAMinute raises 7200 to 7260, which turns 02:00 into 02:01. In the last case the old
// file holds 2011, then 2010 with saving 1 and 2010 with saving 2; the new one holds 2010 with
// saving 3, then 2011. The first 2010 meets the first 2010 and gives saving 3 (was 1), the second
// has no partner and is only in the old file, and 2011 is the same on both sides and gives no
// line.
INSTANTIATE_TEST_SUITE_P(
    Summer, Pairs,
    testing::Values(
        PairCase{{"YearAdded"}, "som", OpeningRecord() + Som2010 + ClosingRecord(),
                 OpeningRecord() + Som2010 + Som2011 + ClosingRecord(), "", "",
                 "2011: only in the new file\n",
                 Files + Summer + "\"change\":\"year-only-new\",\"year\":2011," + NoDays + ",\"old\":null,\"new\":null}\n",
                 1},
        PairCase{{"SwitchMovedByAMinute"}, "som", OpeningRecord() + Som2010 + ClosingRecord(),
                 OpeningRecord() + SomRecord(Jan2010, 1, Mar2010, 7260, 1, Oct2010, 10800, 1) + ClosingRecord(), "",
                 "",
                 "2010: summer switch 28.03.2010 02:01 LASTSUNDAY (was 28.03.2010 02:00 LASTSUNDAY)\n",
                 Files + Summer +
                     "\"change\":\"summer-switch\",\"year\":2010,\"first_day\":55283,\"first_date\":\"28.03.2010\","
                     "\"last_day\":55283,\"last_date\":\"28.03.2010\",\"old\":\"28.03.2010 02:00 LASTSUNDAY\","
                     "\"new\":\"28.03.2010 02:01 LASTSUNDAY\"}\n",
                 1},
        PairCase{{"LastSundaySet"}, "som", OpeningRecord() + Som2011 + ClosingRecord(),
                 OpeningRecord() + SomRecord(Jan2011, 1, Mar2011, 7200, 1, Oct2011, 10800, 1) + ClosingRecord(), "",
                 "",
                 "2011: winter switch 30.10.2011 03:00 LASTSUNDAY (was 30.10.2011 03:00)\n",
                 Files + Summer +
                     "\"change\":\"winter-switch\",\"year\":2011,\"first_day\":55864,\"first_date\":\"30.10.2011\","
                     "\"last_day\":55864,\"last_date\":\"30.10.2011\",\"old\":\"30.10.2011 03:00\","
                     "\"new\":\"30.10.2011 03:00 LASTSUNDAY\"}\n",
                 1},
        PairCase{{"SavingChanged"}, "som", OpeningRecord() + Som2010 + ClosingRecord(),
                 OpeningRecord() + SomRecord(Jan2010, 2, Mar2010, 7200, 1, Oct2010, 10800, 1) + ClosingRecord(), "",
                 "", "2010: saving 2 (was 1)\n",
                 Files + Summer + "\"change\":\"saving\",\"year\":2010," + NoDays + ",\"old\":1,\"new\":2}\n", 1},
        // The years in year order, whatever the files' order; the k-th
        // record of a year against the k-th of it in the other file.
        PairCase{{"YearsOutOfOrderAndTwice"}, "som",
                 OpeningRecord() + Som2011 + Som2010 + SomRecord(Jan2010, 2, Mar2010, 7200, 1, Oct2010, 10800, 1) +
                     ClosingRecord(),
                 OpeningRecord() + SomRecord(Jan2010, 3, Mar2010, 7200, 1, Oct2010, 10800, 1) + Som2011 +
                     ClosingRecord(),
                 "", "", "2010: saving 3 (was 1)\n2010: only in the old file\n",
                 Files + Summer + "\"change\":\"saving\",\"year\":2010," + NoDays + ",\"old\":1,\"new\":3}\n" +
                     Files + Summer + "\"change\":\"year-only-old\",\"year\":2010," + NoDays +
                     ",\"old\":null,\"new\":null}\n",
                 1}),
    testkit::CaseName());

// The page of --html: its zone charts, one for each zone as the listing
// pairs them (with --all every zone, else those whose corrections differ),
// and the words that nothing differs where nothing does.
struct PageCase : testkit::Case {
  const char* extension;
  std::string oldBytes, newBytes;
  std::string oldNames, newNames;
  // Passes --all, so that zones without a difference are expected among the charts too.
  bool all;
  // Chart by chart: the zone, its shaded runs, and whether the old line is
  // the new one ("same"), another ("differ") or missing ("alone").
  std::vector<std::string> charts;
  std::string nothing;  // the paragraph that says nothing differs, or ""
  int status;
};

class Page : public testing::TestWithParam<PageCase> {};

// What the page's zone charts draw, chart by chart, as PageCase has it.
std::vector<std::string> ChartsOf(const std::string& html) {
  // Gives one string for each zone chart, in the order the charts stand on the page. It searches
  // for the exact text of the tags, so a changed class name or a new attribute before the class
  // makes charts or lines go unseen.
  std::vector<std::string> charts;
  const std::string chart = "<svg class=\"zone-chart\"";
  for (size_t at = html.find(chart); at != std::string::npos; at = html.find(chart, at + 1)) {
    std::string svg = html.substr(at, html.find("</svg>", at) - at);
    // 11 is the length of the attribute's name with its equals sign and opening quote, so zone is
    // where the zone's name begins.
    size_t zone = svg.find("data-zone=\"") + 11;
    // A side's lines, the class left out, so that both sides compare.
    auto lines = [&](const std::string& side) {
      std::string drawn;
      const std::string mark = "<line class=\"step " + side + "\"";
      for (size_t line = svg.find(mark); line != std::string::npos; line = svg.find(mark, line + 1)) {
        // Keeps what stands between the class and the end of the tag, one row of text for each
        // line drawn. Two sides are the same only when they draw the same lines in the same order.
        drawn += svg.substr(line + mark.size(), svg.find('>', line) - line - mark.size()) + "\n";
      }
      return drawn;
    };
    std::string old = lines("old");
    // An empty old side gives 'alone' whichever file has the zone: the cases expect it for X,
    // which only the new file has, and for record 2, which only the old file has. A zone drawn
    // alike on both sides gives a string such as 'A runs=0 same'.
    charts.push_back(svg.substr(zone, svg.find('"', zone) - zone) + " runs=" +
                     std::to_string(Occurrences(svg, "<rect class=\"run\"")) +
                     (old.empty() ? " alone" : old == lines("new") ? " same" : " differ"));
  }
  return charts;
}

TEST_P(Page, DrawsAChartPerZoneAsTheListingPairsThem) {
  const PageCase& c = GetParam();
  testkit::TempDir dir;
  // -q silences the listing only; the page must still be written.
  std::vector<std::string> args = {"-q", "--html", dir.Path("page.html")};
  if (c.all) args.push_back("--all");
  if (!c.oldNames.empty()) args.insert(args.end(), {"--old-names", dir.Write("old.txt", c.oldNames)});
  if (!c.newNames.empty()) args.insert(args.end(), {"--new-names", dir.Write("new.txt", c.newNames)});
  args.push_back(dir.Write(std::string("old.") + c.extension, c.oldBytes));
  args.push_back(dir.Write(std::string("new.") + c.extension, c.newBytes));
  testkit::StreamsResult run = Diff(args);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.err, "");
  std::string html = dir.Read("page.html");
  EXPECT_EQ(ChartsOf(html), c.charts);
  // The paragraph is taken up to the end of its line, so its whole text is compared. Where it is
  // not found the result is an empty string, so a case with an empty nothing demands that the page
  // does not say that nothing differs.
  size_t nothing = html.find("<p>Nothing differs");
  EXPECT_EQ(nothing == std::string::npos ? "" : html.substr(nothing, html.find('\n', nothing) - nothing),
            c.nothing);
}

const std::string NothingInZones = "<p>Nothing differs: every zone has the same corrections in both files.</p>";
// Two headers give the name A. The first A of one file goes with the first A of the other and the
// second with the second, so a change in record 2 is told of the second A alone.
const std::string TwoNamedA = "TZN\r\n#1 A\r\n3\r\n#2 A\r\n3\r\n01.04.1981\r\n4\r\n#3 B\r\n5\r\n";

// In the first case the names tables have one header for four records, so the other three are
// labelled record 2 to record 4. In OnlyWhatDiffers A moves from record 1 to record 2 with the
// same corrections and gets no chart, X is alone, and B's change moves from day 44695 to 44878,
// which makes one run. Summer files have no zone charts, so their list is empty whether a year
// differs or not, and the paragraph and the status tell the two apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, Page,
    testing::Values(
        // Past the end of the names tables' headers a zone is known by its
        // record, on each side alike.
        PageCase{{"AllOfIdenticalFilesWithOneZoneNamed"}, "tzn", Tzn1 + Tzn2 + Tzn3 + Tzn1, Tzn1 + Tzn2 + Tzn3 + Tzn1,
                 "TZN\r\n#1 A\r\n3\r\n", "TZN\r\n#1 A\r\n3\r\n", true,
                 {"A runs=0 same", "record 2 runs=0 same", "record 3 runs=0 same", "record 4 runs=0 same"},
                 NothingInZones, 0},
        PageCase{{"AllWithANameGivenTwice"}, "tzn", Tzn1 + Tzn2 + Tzn3,
                 Tzn1 + TznRecord({{Earliest, 3}, {Oct1981, 4}}) + Tzn3, TwoNamedA, TwoNamedA, true,
                 {"A runs=0 same", "A runs=1 differ", "B runs=0 same"}, "", 1},
        PageCase{{"AllByRecord"}, "tzn", Tzn1 + Tzn2, Tzn1, "", "", true,
                 {"record 1 runs=0 same", "record 2 runs=0 alone"}, "", 1},
        // A zone renumbered alone does not differ in its corrections.
        PageCase{{"OnlyWhatDiffers"}, "tzn", Tzn1 + Tzn2, Tzn3 + Tzn1 + TznRecord({{Earliest, 3}, {Oct1981, 4}}),
                 "TZN\r\n#1 A\r\n3\r\n#2 B\r\n3\r\n01.04.1981\r\n4\r\n",
                 "TZN\r\n#1 X\r\n5\r\n#2 A\r\n3\r\n#3 B\r\n3\r\n01.04.1981\r\n4\r\n", false,
                 {"X runs=0 alone", "B runs=1 differ"}, "", 1},
        PageCase{{"IdenticalWithoutAll"}, "tzn", Tzn2, Tzn2, "", "", false, {}, NothingInZones, 0},
        // A note is no difference.
        PageCase{{"SameCorrectionsFromOtherEntries"}, "tzn", Tzn2, TznRecord({{Earliest, 3}, {44000, 3}, {Apr1981, 4}}),
                 "", "", false, {}, NothingInZones, 0},
        PageCase{{"IdenticalSummer"}, "som", OpeningRecord() + Som2010 + ClosingRecord(),
                 OpeningRecord() + Som2010 + ClosingRecord(), "", "", false, {},
                 "<p>Nothing differs: every year has the same summer time in both files.</p>", 0},
        PageCase{{"SummerYearAdded"}, "som", OpeningRecord() + Som2010 + ClosingRecord(),
                 OpeningRecord() + Som2010 + Som2011 + ClosingRecord(), "", "", false, {}, "", 1}),
    testkit::CaseName());

// Trouble: status 2 and a message naming the file, nothing on the output.
struct TroubleCase : testkit::Case {
  std::vector<std::pair<std::string, std::string>> files;  // name, bytes ("/" ends a folder's name)
  std::vector<std::string> args;                           // DIR stands for the folder of the files
  // The whole text of the messages, with the folder's path turned back into DIR.
  std::string err;
};

class Trouble : public testing::TestWithParam<TroubleCase> {};

// The messages are compared whole, so a second message about the same trouble would fail the case,
// as would a difference printed before the trouble was found.
TEST_P(Trouble, EndsWithStatus2AndSaysWhy) {
  const TroubleCase& c = GetParam();
  testkit::TempDir dir;
  // The entries are made in the order they stand, so a case lists a folder before the files in it.
  for (const auto& [name, bytes] : c.files) {
    if (name.back() == '/') {
      // The slash only marks the entry as a folder and is cut off before the folder is made.
      dir.MakeDir(name.substr(0, name.size() - 1));
    } else {
      dir.Write(name, bytes);
    }
  }
  std::vector<std::string> args;
  for (const std::string& arg : c.args) args.push_back(Replaced(arg, "DIR", dir.Dir()));
  testkit::StreamsResult run = Diff(args);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(Replaced(run.err, dir.Dir(), "DIR"), c.err);
}

// Ends the message of a usage mistake. Trouble with a file, and two files of different kinds, end
// without it.
const std::string TryHelp = "Try 'popr-diff --help' for more information.\n";

// A TZN record takes 50 bytes, so Tzn1 with 'xy' after it is 52 bytes: one record and 2 bytes left
// over. An empty file is trouble for summer records, while two empty zone files count as the same
// in the Pairs cases. OneOperand, StandardInputTwice and AllWithoutHtml name files that do not
// exist and expect no word about it, because the command line is refused before a file is opened.
// In KindNotKnown both names lack a kind, but only the first is told, as the check stops there.
INSTANTIATE_TEST_SUITE_P(
    Cases, Trouble,
    testing::Values(
        TroubleCase{{"FilesOfTwoKinds"},
                    {{"a.tmz", TmzRecord({{Earliest, 1}})}, {"a.som", OpeningRecord() + ClosingRecord()}},
                    {"DIR/a.tmz", "DIR/a.som"},
                    "popr-diff: DIR/a.tmz and DIR/a.som are files of two kinds (tmz and som): there is nothing "
                    "to compare\n"},
        TroubleCase{{"Missing"}, {{"a.tzn", Tzn1}}, {"DIR/a.tzn", "DIR/b.tzn"},
                    "popr-diff: DIR/b.tzn: No such file or directory\n"},
        TroubleCase{{"NotAWholeRecord"}, {{"a.tzn", Tzn1}, {"b.tzn", Tzn1 + "xy"}}, {"DIR/a.tzn", "DIR/b.tzn"},
                    "popr-diff: DIR/b.tzn: 2 bytes after record 1: the size is not a whole number of 50-byte "
                    "records: popr cannot have made it\n"},
        TroubleCase{{"EmptySummerFile"}, {{"a.som", OpeningRecord() + ClosingRecord()}, {"b.som", ""}},
                    {"DIR/a.som", "DIR/b.som"},
                    "popr-diff: DIR/b.som: no records: a summer file holds its opening and closing records at "
                    "least: popr cannot have made it\n"},
        TroubleCase{{"ZoneNotFromTheEarliestDate"}, {{"a.tzn", Tzn1}, {"b.tzn", TznRecord({{0, 1}})}},
                    {"DIR/a.tzn", "DIR/b.tzn"},
                    "popr-diff: DIR/b.tzn: record 1, entry 1, day: entry 1 holds the earliest date (-2399270), not "
                    "day 0: popr cannot have made it\n"},
        TroubleCase{{"FolderWithoutRecordFiles"}, {{"old/", ""}, {"new/", ""}, {"new/a.tzn", Tzn1}},
                    {"DIR/old", "DIR/new"},
                    "popr-diff: DIR/old: no record file (.tmz, .tzn or .som) in the folder\n"},
        TroubleCase{{"FolderAndFile"}, {{"old/", ""}, {"a.tzn", Tzn1}}, {"DIR/old", "DIR/a.tzn"},
                    "popr-diff: DIR/old is a folder, DIR/a.tzn is not: give two record files or two folders\n" +
                        TryHelp},
        TroubleCase{{"KindNotKnown"}, {{"a.txt", ""}, {"b.txt", ""}}, {"DIR/a.txt", "DIR/b.txt"},
                    "popr-diff: DIR/a.txt: the kind is not known from the name (.tmz, .tzn or .som); give "
                    "--kind\n" +
                        TryHelp},
        TroubleCase{{"OneOperand"}, {}, {"a.tzn"}, "popr-diff: OLD and NEW are to be given\n" + TryHelp},
        TroubleCase{{"StandardInputTwice"}, {}, {"--kind", "tzn", "-", "-"},
                    "popr-diff: the standard input (-) can be read once only\n" + TryHelp},
        TroubleCase{{"NamesAndRecordsFromTheStandardInput"}, {{"a.tzn", Tzn1}},
                    {"--kind", "tzn", "--old-names", "-", "-", "DIR/a.tzn"},
                    "popr-diff: the standard input (-) can be read once only\n" + TryHelp},
        TroubleCase{{"AllWithoutHtml"}, {}, {"--all", "a.tzn", "b.tzn"}, "popr-diff: --all is for --html\n" + TryHelp}),
    testkit::CaseName());

// Two folders: a kind with one file on each side is paired whatever the
// serial; otherwise files are paired by name, and a file on one side only
// is told.
TEST(Folders, PairFilesByKindThenByName) {
  testkit::TempDir dir;
  dir.MakeDir("old");
  dir.MakeDir("new");
  dir.Write("old/popr_1.tzn", Tzn1);
  dir.Write("new/popr_2.tzn", Tzn2);
  // Two .som files on each side rule out pairing by kind alone, so a.som meets a.som by name, and
  // b.som and c.som are each left on one side.
  dir.Write("old/a.som", OpeningRecord() + ClosingRecord());
  dir.Write("old/b.som", OpeningRecord() + ClosingRecord());
  dir.Write("new/a.som", OpeningRecord() + Som2010 + ClosingRecord());
  dir.Write("new/c.som", OpeningRecord() + ClosingRecord());
  testkit::StreamsResult run = Diff({dir.Path("old"), dir.Path("new")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "");
  // The order is part of what is tested. The zone pair comes before the summer pair, as the kinds
  // are gone through in that order, and the files without a partner come after both pairs, the old
  // folder's first. A pair's lines are indented under a heading that names its two files.
  EXPECT_EQ(Replaced(run.out, dir.Dir(), "DIR"),
            "DIR/new/popr_2.tzn (against DIR/old/popr_1.tzn):\n"
            "  record 1: from 01.04.1981: 4 (was 3)\n"
            "DIR/new/a.som (against DIR/old/a.som):\n"
            "  2010: only in the new file\n"
            "DIR/old/b.som: only in the old folder\n"
            "DIR/new/c.som: only in the new folder\n");
}

// The listing names zones as the names tables give them, aligned.
TEST(Listing, AlignsZonesAndTheirDays) {
  testkit::TempDir dir;
  std::string old = dir.Write("old.tmz", TmzRecord({{Earliest, 4}}) + TmzRecord({{Earliest, 5.321111f}}));
  // The first zone gets a change on day 56956, 26 October 2014, and differs from there on. The
  // second goes back to the old value 5.321111 on 1 April 1981, so its run ends the day before, on
  // 31 March.
  std::string now = dir.Write("new.tmz", TmzRecord({{Earliest, 4}, {56956, 3}}) +
                                             TmzRecord({{Earliest, 5.352778f}, {Apr1981, 5.321111f}}));
  // One table serves both sides. It only labels the zones: its second zone has the value 5 where
  // the old record holds 5.321111, and that is not told as a difference.
  std::string names = dir.Write("zones.txt", "TMZ\r\n#1 Europe/Moscow\r\n4\r\n#2 Asia/Kolkata\r\n5\r\n");
  testkit::StreamsResult run = Diff({"--old-names", names, "--new-names", names, old, now});
  EXPECT_EQ(run.status, 1);
  // Both columns are filled up to their widest text. 'Europe/Moscow:' has 14 characters and
  // 'Asia/Kolkata:' 13, so the second gets one more space, and 'from 26.10.2014:' gets one more
  // because it is a character shorter than 'until 31.03.1981:'.
  EXPECT_EQ(run.out,
            "Europe/Moscow: from 26.10.2014:  3 (was 4)\n"
            "Asia/Kolkata:  until 31.03.1981: 5.352778 (was 5.321111)\n");
}

}  // namespace
}  // namespace popr
