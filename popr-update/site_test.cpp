// The site file read: good files with every setting they give, bad files
// with the whole one line that says where and what is wrong.

#include "popr-update/site.h"

#include <stdlib.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/cases.h"
#include "tests/support/temp_dir.h"

namespace popr::update {
namespace {

using testkit::CaseName;
using testkit::TempDir;

// Every setting of a site, one "key=value" a line; "D" stands for the
// folder of the site file.
std::string Settings(const Site& site, const std::string& dir) {
  // Takes its path by value because it edits it. With the site file in /tmp/x, "/tmp/x/talvik/in"
  // is shown as "D/talvik/in", so the expected texts need not know the temporary folder's name. A
  // path outside that folder stays as it is, and so does the empty string of a path that was not
  // given, since it cannot match the folder's name.
  auto shown = [&dir](std::string path) {
    if (path.compare(0, dir.size(), dir) == 0) path.replace(0, dir.size(), "D");
    return path;
  };
  std::string zones;
  // The zones are joined in the order they are stored, without sorting, so a reader that changed
  // their order would fail the comparison.
  for (const std::string& zone : site.zones) zones += (zones.empty() ? "" : ",") + zone;
  // The order and spelling of these lines are matched by the expected text of each good case, as
  // one whole string. A setting added to Site has to be added here and to those texts, or no test
  // will notice its value. An unset since prints as nothing after the "=", which keeps it apart
  // from a year. The file member is left out, as the test compares it on its own.
  return "folder=" + shown(site.folder) + "\nserial=" + site.serial + "\nformat=" + KindName(site.format) +
         "\nsince=" + (site.since ? std::to_string(*site.since) : "") + "\nzones=" + zones +
         "\nzones-table=" + shown(site.zonesTable) + "\nsummer-zone=" + site.summerZone +
         "\nsummer-table=" + shown(site.summerTable) + "\nkeep=" + std::to_string(site.keep) +
         "\ntzdir=" + shown(site.tzdir) + "\nlayout=" + (site.layout == Layout::Files ? "files" : "link") +
         "\napply=" + (site.unattendedApply ? "unattended" : "manual") + "\n";
}

const std::string Base = "folder = \"/srv/talvik\"\nserial = \"1\"\nzones = [\"Europe/Moscow\"]\n"
                         "summer-zone = \"Europe/Berlin\"\n";
// What Base gives once read. The format, keep, layout and apply values are not in Base: they come
// from the initial values in Site, so a change of a default such as DefaultKeep must be made here
// too, and in the good cases that write out their settings in full.
const std::string BaseSettings =
    "folder=/srv/talvik\nserial=1\nformat=tmz\nsince=\nzones=Europe/Moscow\nzones-table=\n"
    "summer-zone=Europe/Berlin\nsummer-table=\nkeep=5\ntzdir=\nlayout=files\napply=manual\n";

// The first string of a row goes to the base, the case's name, and the other three fill the
// members in order. A row gives either settings or mistake and leaves the other empty.
struct SiteCase : testkit::Case {
  std::string text;
  std::string settings;  // of a good file
  std::string mistake;   // of a bad one, after "site.toml:"
};

// One fixture serves both the Good and the Bad rows below; the row itself, not the suite it is in,
// decides which checks run.
class SiteFiles : public testing::TestWithParam<SiteCase> {};

// Each row is written to a site file in a new temporary folder and read from there, so the whole
// of ReadSite is run: reading the bytes, the search for stray characters, the TOML parser and the
// checks of the keys.
TEST_P(SiteFiles, AreReadOrRefusedInOneLine) {
  const SiteCase& c = GetParam();
  TempDir dir;
  std::string path = dir.Write("site.toml", c.text);
  Site site;
  std::string mistake;
  bool read = ReadSite(path, site, mistake);
  // An empty mistake marks a good file. A bad row whose mistake was left out by accident would
  // thus be expected to be read.
  if (c.mistake.empty()) {
    // Stops the case when the file is refused, and shows the reason, because the settings compared
    // below would be those of a half-filled Site.
    ASSERT_TRUE(read) << mistake;
    // On success ReadSite leaves its mistake argument alone, so the string is still as it was
    // declared.
    EXPECT_EQ(mistake, "");
    EXPECT_EQ(site.file, path);
    EXPECT_EQ(Settings(site, dir.Dir()), c.settings);
  } else {
    EXPECT_FALSE(read);
    // The message is compared whole, from the file's name to the last word, so rewording a mistake
    // in the reader means changing its row here. The row's text starts with the line number, as
    // the colon after the path is added here.
    EXPECT_EQ(mistake, path + ":" + c.mistake);
  }
}

// The paths show the plain form: "talvik/./in/" loses its "." part and its last slash, and
// "tables/../zones.txt" becomes "zones.txt" in the site file's folder. The longest serial has 236
// characters: 255 less the 19 of ".popr_", ".tmz" and ".popr-new". In the row that is not ASCII,
// the quotes in the first comment must open no string, and one or two quotes inside a tripled
// string must not end it. U+4E2D lies outside the ranges BlanksLookerTakes refuses, while U+00E4
// lies inside one and so is written as an escape.
INSTANTIATE_TEST_SUITE_P(
    Good, SiteFiles,
    testing::Values(
        SiteCase{"Defaults", Base, BaseSettings, ""},
        SiteCase{"EveryKey",
                 "# a TZN site\nfolder = \"/srv/talvik/\"\nserial = \"T-2\"\nformat = \"tzn\"\nsince = 1990\n"
                 "zones = [\"Europe/Kaliningrad\",\n         \"Europe/Moscow\"]\nsummer-zone = \"Europe/Berlin\"\n"
                 "keep = 2\ntzdir = \"/opt/zoneinfo\"\nlayout = \"link\"\napply = \"unattended\"\n",
                 "folder=/srv/talvik\nserial=T-2\nformat=tzn\nsince=1990\nzones=Europe/Kaliningrad,Europe/Moscow\n"
                 "zones-table=\nsummer-zone=Europe/Berlin\nsummer-table=\nkeep=2\ntzdir=/opt/zoneinfo\n"
                 "layout=link\napply=unattended\n", ""},
        SiteCase{"RelativePathsFromTheSiteFilesFolder",
                 "folder = \"talvik/./in/\"\nserial = \"1\"\nzones-table = \"tables/../zones.txt\"\n"
                 "summer-table = \"summer.txt\"\n",
                 "folder=D/talvik/in\nserial=1\nformat=tmz\nsince=\nzones=\nzones-table=D/zones.txt\nsummer-zone=\n"
                 "summer-table=D/summer.txt\nkeep=5\ntzdir=\nlayout=files\napply=manual\n", ""},
        SiteCase{"TzdirForOneTableFromTheDatabase",
                 "folder = \"/srv/talvik\"\nserial = \"1\"\nzones-table = \"/etc/popr/zones.txt\"\n"
                 "summer-zone = \"Europe/Berlin\"\ntzdir = \"db\"\n",
                 "folder=/srv/talvik\nserial=1\nformat=tmz\nsince=\nzones=\nzones-table=/etc/popr/zones.txt\n"
                 "summer-zone=Europe/Berlin\nsummer-table=\nkeep=5\ntzdir=D/db\nlayout=files\napply=manual\n", ""},
        // Cyrillic in a comment; in the strings, an escape and characters
        // the TOML reader takes as they are.
        SiteCase{"NotAsciiInStringsAndComments",
                 "# \xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0, '\"\n"
                 "folder = \"/srv/t\\u00e4lvik\\\"s\" # \xc3\xa9\nserial = '\xe4\xb8\xad'\n"
                 "zones-table = '''/etc/\xe4\xb8\xad'z''.txt'''\nsummer-table = \"\"\"/etc/\xe4\xb8\xad\"\"s.txt\"\"\"\n",
                 "folder=/srv/t\xc3\xa4lvik\"s\nserial=\xe4\xb8\xad\nformat=tmz\nsince=\nzones=\n"
                 "zones-table=/etc/\xe4\xb8\xad'z''.txt\nsummer-zone=\nsummer-table=/etc/\xe4\xb8\xad\"\"s.txt\nkeep=5\n"
                 "tzdir=\nlayout=files\napply=manual\n",
                 ""},
        SiteCase{"LongestSerial", "serial = \"" + std::string(236, 's') + "\"\n" + Base.substr(Base.find("zones")) +
                                      "folder = \"/srv/talvik\"\n",
                 "folder=/srv/talvik\nserial=" + std::string(236, 's') +
                     "\nformat=tmz\nsince=\nzones=Europe/Moscow\nzones-table=\nsummer-zone=Europe/Berlin\n"
                     "summer-table=\nkeep=5\ntzdir=\nlayout=files\napply=manual\n", ""}),
    CaseName());

// Base with line number k (from 1) replaced by line, or line added at the
// end when k is 0.
std::string BaseWith(int k, const std::string& line) {
  // k must be from 0 to 4, the lines Base has; it is not checked before it is used as an index.
  std::vector<std::string> lines;
  // Each line is taken without its line feed. The loop ends when no line feed is left, which drops
  // nothing because Base ends with one.
  for (size_t start = 0, end; (end = Base.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(Base.substr(start, end - start));
  }
  if (k == 0) {
    lines.push_back(line);
  } else {
    lines[static_cast<size_t>(k - 1)] = line;
  }
  std::string text;
  // Puts back the line feed that the split took off, so the text always ends with one; the NotToml
  // message, which names '\n', relies on the feed after "serial = ".
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Bad, SiteFiles,
    testing::Values(
        SiteCase{"NotToml", BaseWith(2, "serial = "), "", "2: Error while parsing key-value pair: expected value, saw '\\n'"},
        SiteCase{"KeyTwice", BaseWith(0, "serial = \"2\""), "",
                 "5: Error while parsing key-value pair: cannot redefine existing string 'serial'"},
        SiteCase{"NotUtf8", BaseWith(0, "# caf\xe9"), "", "5: Encountered invalid utf-8 sequence"},
        SiteCase{"NotAsciiAfterAValue", BaseWith(0, "keep = 5\xc3\xa9"), "",
                 "5: a character that is not ASCII stands outside a string or a comment"},
        SiteCase{"NotAsciiBeforeAKey", "\n\xef\xb4\xbf" + Base, "",
                 "2: a character that is not ASCII stands outside a string or a comment"},
        SiteCase{"LatinInAString", BaseWith(1, "folder = \"/srv/t\xc3\xa4lvik\""), "",
                 "1: the character U+00E4 is taken in a string only as the escape \\u00E4, between double quotes"},
        SiteCase{"CyrillicInALiteralString", BaseWith(0, "tzdir = '/db/\xd0\x9c'"), "",
                 "5: the character U+041C is taken in a string only as the escape \\u041C, between double quotes"},
        SiteCase{"NotAsciiAfterABackslash", BaseWith(0, "tzdir = \"\"\"\\\xef\xb3\xbfu\"\"\""), "",
                 "5: the character U+FCFF is taken in a string only as the escape \\uFCFF, between double quotes"},
        SiteCase{"NotAsciiAfterALongString", BaseWith(0, "tzdir = \"\"\"/db\"\"\"\"\"\xc2\xa0"), "",
                 "5: a character that is not ASCII stands outside a string or a comment"},
        SiteCase{"UnknownKey", BaseWith(0, "colour = \"red\""), "",
                 "5: unknown key \"colour\" (the keys: folder, serial, format, since, zones, zones-table, "
                 "summer-zone, summer-table, keep, tzdir, layout, apply)"},
        SiteCase{"ATable", BaseWith(0, "[site]\nkeep = 3"), "",
                 "5: unknown key \"site\" (the keys: folder, serial, format, since, zones, zones-table, "
                 "summer-zone, summer-table, keep, tzdir, layout, apply)"},
        SiteCase{"AKeyWithALineFeedStaysOnOneLine", BaseWith(0, "\"a\\nb\" = 1"), "",
                 "5: unknown key \"a?b\" (the keys: folder, serial, format, since, zones, zones-table, "
                 "summer-zone, summer-table, keep, tzdir, layout, apply)"},
        SiteCase{"FolderMissing", Base.substr(Base.find('\n') + 1), "",
                 "1: folder is missing: the folder TALVIK reads the record files from"},
        SiteCase{"FolderNotAString", BaseWith(1, "folder = 7"), "", "1: folder takes a string, not an integer"},
        SiteCase{"FolderEmpty", BaseWith(1, "folder = \"\""), "", "1: folder is empty"},
        SiteCase{"FolderTheRoot", BaseWith(1, "folder = \"/srv/..\""), "",
                 "1: folder is the root folder: TALVIK's record files need a folder of their own"},
        SiteCase{"FolderWithANul", BaseWith(1, "folder = \"/srv/\\u0000x\""), "",
                 "1: folder holds a NUL character, which no path can"},
        SiteCase{"SerialMissing", BaseWith(2, ""), "",
                 "1: serial is missing: the name of the set (serial = \"1\" makes popr_1.tmz and popr_1.som)"},
        SiteCase{"SerialAnInteger", BaseWith(2, "serial = 1"), "", "2: serial takes a string, not an integer"},
        SiteCase{"SerialEmpty", BaseWith(2, "serial = \"\""), "", "2: serial is empty"},
        SiteCase{"SerialWithASlash", BaseWith(2, "serial = \"a/b\""), "",
                 "2: serial \"a/b\" holds a \"/\": it is a part of the record files' names"},
        SiteCase{"SerialWithABlank", BaseWith(2, "serial = \"a b\""), "",
                 "2: serial \"a b\" holds a blank or a control character, which popr's command line cannot carry"},
        SiteCase{"SerialWithATab", BaseWith(2, "serial = \"a\\tb\""), "",
                 "2: serial \"a?b\" holds a blank or a control character, which popr's command line cannot carry"},
        SiteCase{"SerialTooLong", BaseWith(2, "serial = \"" + std::string(237, 's') + "\""), "",
                 "2: serial has 237 characters: at most 236 keep the names of the record files within 255"},
        SiteCase{"FormatInCapitals", BaseWith(0, "format = \"TMZ\""), "", "5: format is \"tmz\" or \"tzn\", not \"TMZ\""},
        SiteCase{"SinceWithoutTzn", BaseWith(0, "since = 1990"), "", "5: since is for a TZN set (format = \"tzn\")"},
        SiteCase{"SinceWithAHandKeptTable",
                 "folder = \"/srv\"\nserial = \"1\"\nformat = \"tzn\"\nzones-table = \"z.txt\"\nsince = 1990\n"
                 "summer-zone = \"Europe/Berlin\"\n",
                 "", "5: since is for zones from the time zone database, not for a hand-kept zones-table"},
        SiteCase{"SinceNoYear", BaseWith(0, "since = 0"), "", "5: since takes a year from 1 to 9999, not 0"},
        SiteCase{"SinceAFloat", BaseWith(0, "since = 1990.5"), "", "5: since takes an integer, not a floating-point number"},
        SiteCase{"ZonesTwice", BaseWith(0, "zones-table = \"zones.txt\""), "",
                 "5: zones and zones-table both give the zones: keep one"},
        SiteCase{"NoZones", BaseWith(3, ""), "",
                 "1: the zones are missing: zones = [...] from the time zone database, or a hand-kept zones-table"},
        SiteCase{"ZonesNotAnArray", BaseWith(3, "zones = \"Europe/Moscow\""), "",
                 "3: zones takes an array of zone names, not a string"},
        SiteCase{"ZonesEmpty", BaseWith(3, "zones = []"), "", "3: zones is empty: TALVIK's set has at least one zone"},
        SiteCase{"ZoneNotAString", BaseWith(3, "zones = [\n  \"Europe/Moscow\",\n  3,\n]"), "",
                 "5: zones takes zone names, as strings, not an integer"},
        SiteCase{"ZoneNameWithDots", BaseWith(3, "zones = [\"Europe/../x\"]"), "",
                 "3: zones: \"Europe/../x\" is not a zone name: a zone name has no \"..\" in it"},
        SiteCase{"ZoneNameAbsolute", BaseWith(3, "zones = [\"Europe/Moscow\", \"/etc/passwd\"]"), "",
                 "3: zones: \"/etc/passwd\" is not a zone name: a zone is named relative to the database, not by "
                 "an absolute path"},
        SiteCase{"ZoneTwice", BaseWith(3, "zones = [\"Europe/Moscow\",\n\"Asia/Kolkata\",\n\"Europe/Moscow\"]"), "",
                 "5: zones names Europe/Moscow twice: TALVIK would read two records of one zone"},
        SiteCase{"SummerTwice", BaseWith(0, "summer-table = \"summer.txt\""), "",
                 "5: summer-zone and summer-table both give the summer table: keep one"},
        SiteCase{"NoSummer", BaseWith(4, ""), "",
                 "1: the summer table is missing: summer-zone from the time zone database, or a hand-kept "
                 "summer-table"},
        SiteCase{"SummerZoneWithABlank", BaseWith(4, "summer-zone = \"Europe/ Berlin\""), "",
                 "4: summer-zone: \"Europe/ Berlin\" is not a zone name: it holds a blank or a control character"},
        SiteCase{"KeepOne", BaseWith(0, "keep = 1"), "", "5: keep takes a whole number from 2 to 9999, not 1"},
        SiteCase{"KeepAString", BaseWith(0, "keep = \"5\""), "", "5: keep takes an integer, not a string"},
        SiteCase{"TzdirForNothing",
                 "folder = \"/srv\"\nserial = \"1\"\nzones-table = \"z.txt\"\nsummer-table = \"s.txt\"\n"
                 "tzdir = \"/usr/share/zoneinfo\"\n",
                 "", "5: tzdir is for tables from the time zone database, and this site keeps both tables by hand"},
        SiteCase{"LayoutWord", BaseWith(0, "layout = \"symlink\""), "", "5: layout is \"files\" or \"link\", not \"symlink\""},
        SiteCase{"ApplyWord", BaseWith(0, "apply = \"yes\""), "", "5: apply is \"manual\" or \"unattended\", not \"yes\""},
        SiteCase{"ApplyABoolean", BaseWith(0, "apply = true"), "", "5: apply takes a string, not a boolean"}),
    CaseName());

// A file that cannot be read has no line to name, so the message goes from the path straight to
// the reason, without a number.
TEST(SiteFile, ThatCannotBeReadIsNamedWithTheReason) {
  TempDir dir;
  // A folder with the site file's usual name: it exists, yet it is not a regular file that can be
  // read.
  dir.MakeDir("site.toml");
  struct Row {
    const char* name;
    std::string path;
    std::string mistake;
  } rows[] = {
      {"Missing", dir.Path("none.toml"), dir.Path("none.toml") + ": No such file or directory"},
      {"AFolder", dir.Path("site.toml"), dir.Path("site.toml") + ": Is a directory"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new Site and a new string for each row, so that nothing left by one row can make the next
    // one pass.
    Site site;
    std::string mistake;
    EXPECT_FALSE(ReadSite(row.path, site, mistake));
    EXPECT_EQ(mistake, row.mistake);
  }
}

// Only the path in ReadSite's argument is relative here. The reader joins it to the working folder
// before it takes the site file's folder from it, and the keys' relative paths then start from
// that absolute folder.
TEST(SiteFile, NamedRelativeToTheWorkingFolderGivesAbsolutePaths) {
  TempDir dir;
  dir.MakeDir("etc");
  dir.Write("etc/site.toml", "folder = \"../talvik\"\nserial = \"1\"\nzones-table = \"zones.txt\"\n"
                             "summer-zone = \"Europe/Berlin\"\n");
  // Has to come before ReadSite, which asks for the working folder during the call. The system
  // gives that folder with symbolic links resolved, so the comparisons below also need the
  // temporary folder's path to have none in it.
  testkit::WorkingDir in(dir.Dir());
  Site site;
  std::string mistake;
  ASSERT_TRUE(ReadSite("etc/site.toml", site, mistake)) << mistake;
  // The name is kept as it was given, since it is what messages show; only the paths taken from
  // the file become absolute.
  EXPECT_EQ(site.file, "etc/site.toml");
  // From etc, "../talvik" leads to etc/../talvik, which is written plainly as talvik beside etc.
  EXPECT_EQ(site.folder, dir.Path("talvik"));
  EXPECT_EQ(site.zonesTable, dir.Path("etc/zones.txt"));
}

// The Option row sets the variable as well, to show that the option wins over it. An empty
// variable counts as one that is not set.
TEST(SiteFile, IsTheOptionElseThePoprSiteVariableElseTheDefault) {
  struct Row {
    const char* name;
    const char* option;
    const char* variable;  // null: unset
    std::string file;
  } rows[] = {
      {"Option", "/opt/site.toml", "/etc/other.toml", "/opt/site.toml"},
      {"Variable", nullptr, "/etc/other.toml", "/etc/other.toml"},
      {"EmptyVariable", nullptr, "", DefaultSiteFile},
      {"Default", nullptr, nullptr, DefaultSiteFile},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row sets or clears the variable itself, because the environment is shared by the whole
    // process and still holds the previous row's value. The 1 lets setenv replace a value that is
    // already there.
    if (row.variable != nullptr) {
      setenv("POPR_SITE", row.variable, 1);
    } else {
      unsetenv("POPR_SITE");
    }
    EXPECT_EQ(SiteFileOf(row.option), row.file);
  }
  // Leaves the variable unset for the tests that run after this one in the same process.
  unsetenv("POPR_SITE");
}

// The names are made from the two members alone, so a Site filled in by hand will do, without a
// file read.
TEST(SiteFile, RecordFilesAreNamedBySerialAndFormat) {
  Site site;
  site.serial = "7";
  // The zones' file comes first and the .som file second; the comparison holds the order too.
  EXPECT_EQ(site.RecordFiles(), (std::vector<std::string>{"popr_7.tmz", "popr_7.som"}));
  // The names are built anew at each call, so a changed format shows at once. It changes the first
  // name only.
  site.format = RecordKind::Tzn;
  EXPECT_EQ(site.RecordFiles(), (std::vector<std::string>{"popr_7.tzn", "popr_7.som"}));
}

}  // namespace
}  // namespace popr::update
