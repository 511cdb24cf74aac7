/*
 * Checks trimming, upper-casing and the file-name routines, mostly by tables of rows whose input
 * goes into the failure trace. Routines that must agree run on the same rows: the three trimming
 * ones together, and the in-place keyword comparison beside the one that makes copies. Loops over
 * all 256 codes cover what a table of samples can't, such as how many codes change case. Results
 * are compared as std::string, so a mismatch is printed as text.
 */
#include "text/strings.h"

#include <gtest/gtest.h>

#include <string>

namespace popr {
namespace {

// Built from the view's length, not up to a terminator, so characters of code 0 survive into the
// comparison.
std::string Text(const String& s) { return std::string(s.View()); }

TEST(Trim, StripsCodesUpTo0x20AtBothEnds) {
  struct Row {
    std::string in, out;
  };
  // Texts with a code 0 give their length, since a plain literal would end at the first zero.
  // "\x7F" "A\x7F" is split because A is a hexadecimal digit and would be read as part of the
  // escape.
  const Row rows[] = {
      {"", ""},
      {" \t\r\n", ""},
      {std::string("\0\x1A \x01\x1F", 5), ""},
      {"\tTMZ\r", "TMZ"},
      {"TMZ\r\n", "TMZ"},
      {"  a \t b  ", "a \t b"},  // inner blanks stay
      {"\xFFTMZ\xFF", "\xFFTMZ\xFF"},  // no-break space 0xFF is not a blank
      {"\x7F" "A\x7F", "\x7F" "A\x7F"},
      {"\x21!", "\x21!"},
      {std::string("\0X\0", 3), "X"},
      {"X", "X"},
      {" X", "X"},
      {"X ", "X"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.in));
    // TrimmedView returns a view into this string, which therefore has to live until the
    // comparison is done.
    const String in(row.in);
    EXPECT_EQ(Text(Trim(in)), row.out);
    EXPECT_EQ(TrimmedLength(in), static_cast<int>(row.out.size()));
    EXPECT_EQ(TrimmedView(in), row.out);
  }
}

TEST(TrimmedUpcaseIs, ComparesTheTrimmedCapitals) {
  struct Row {
    std::string in;
    const char* word;
    bool is;
  };
  // The word is not upper-cased, so "\xA0\xE0" fails against itself but matches "\x80\x90". An
  // inner blank counts as a character, and a text of blanks equals the empty word.
  const Row rows[] = {
      {"LASTSUNDAY", "LASTSUNDAY", true},    {" lastSunday\t", "LASTSUNDAY", true},
      {"LASTSUNDAYS", "LASTSUNDAY", false},  {"LAST SUNDAY", "LASTSUNDAY", false},
      {"LASTSUNDA", "LASTSUNDAY", false},    {"", "LASTSUNDAY", false},
      {"  ", "", true},                      {"\xA0\xE0", "\x80\x90", true},
      {"\xA0\xE0", "\xA0\xE0", false},       {"tmz", "TMZ", true},
      {"\x7Fmz", "\x7FMZ", true},            {"TMZ\xF1", "TMZ\xF0", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.in) + " " + row.word);
    EXPECT_EQ(TrimmedUpcaseIs(String(row.in), row.word), row.is);
    // This ties the short way to the long one; the fixed answer above catches the case where both
    // go wrong together.
    EXPECT_EQ(TrimmedUpcaseIs(String(row.in), row.word), StUpcase(Trim(String(row.in))) == row.word);
  }
}

TEST(Trim, LeavesItsArgumentAlone) {
  // Blanks at both ends make Trim shorten the length and also shift characters, the two changes
  // that could reach the argument.
  const String s("  X  ");
  EXPECT_EQ(Text(Trim(s)), "X");
  EXPECT_EQ(Text(s), "  X  ");
}

TEST(UpCasePrim, MapsLatinAndCodePage866SmallLetters) {
  struct Row {
    uint8_t in, out;
  };
  // The rows stand at the edges of the mapped ranges, inside and outside: 0x60 and 0x7B stay while
  // 'a' and 'z' move, and 0x9F and 0xB0 stay while 0xA0 and 0xAF move.
  const Row rows[] = {
      {0x60, 0x60}, {'a', 'A'},   {'z', 'Z'},   {0x7B, 0x7B}, {'A', 'A'},  {'0', '0'},
      {0x00, 0x00}, {0x80, 0x80}, {0x9F, 0x9F}, {0xA0, 0x80}, {0xA5, 0x85}, {0xAF, 0x8F},
      {0xB0, 0xB0}, {0xDF, 0xDF}, {0xE0, 0x90}, {0xEF, 0x9F}, {0xF0, 0xF0}, {0xF1, 0xF0},
      {0xF2, 0xF2}, {0xF3, 0xF3}, {0xF5, 0xF5}, {0xF7, 0xF7}, {0xFF, 0xFF},
  };
  for (const Row& row : rows) {
    // Without the cast to int a uint8_t would be streamed as a character, not as a hexadecimal
    // number.
    SCOPED_TRACE(testing::Message() << std::hex << int(row.in));
    EXPECT_EQ(UpCasePrim(row.in), row.out);
    EXPECT_EQ(Upcase(row.in), row.out);
  }
}

TEST(UpCasePrim, ChangesExactlyTheFiftyNineSmallLetters) {
  // 26 Latin, 16 + 16 Cyrillic and the small io; no other code moves, and
  // every mapped code is a capital that itself stays put.
  int changed = 0;
  for (int c = 0; c < 256; ++c) {
    uint8_t up = UpCasePrim(static_cast<uint8_t>(c));
    EXPECT_EQ(Upcase(static_cast<uint8_t>(c)), up);
    if (up != c) {
      ++changed;
      // A second mapping must change nothing, or upper-casing a text twice would differ from doing
      // it once.
      EXPECT_EQ(UpCasePrim(up), up) << c;
    }
  }
  EXPECT_EQ(changed, 59);
}

TEST(StUpcase, MapsEveryCharacterAndKeepsTheLength) {
  struct Row {
    std::string in, out;
  };
  // Of the four codes 0xF1, 0xF3, 0xF5 and 0xF7 the first alone has a capital here. "\xAF\xE0\xA8"
  // takes letters from both Cyrillic runs, which move by different distances.
  const Row rows[] = {
      {"lastsunday", "LASTSUNDAY"},
      {"Tmz", "TMZ"},
      {"", ""},
      {"\xF1\xF3\xF5\xF7", "\xF0\xF3\xF5\xF7"},
      {"\xAF\xE0\xA8", "\x8F\x90\x88"},
      {std::string("a\0b", 3), std::string("A\0B", 3)},
      {"1.2 x", "1.2 X"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.in);
    EXPECT_EQ(Text(StUpcase(String(row.in))), row.out);
  }
}

TEST(HasExtension, LastDotUnlessADirectoryDelimiterFollows) {
  struct Row {
    std::string name;
    bool result;
    uint16_t dotPos;
  };
  // With the dot at 2, 63 fillers put the delimiter at 66, the 64th character after the dot and
  // the last one looked at. One more "y" moves it to the 65th, out of reach, and the dot counts as
  // an extension.
  const std::string window(63, 'x');
  const Row rows[] = {
      {"ZONES", false, 0},
      {"ZONES.DAT", true, 6},
      {"ZONES.", true, 6},
      {"..\\ZONES", false, 2},
      {"C:\\DATA.V2\\ZONES", false, 8},
      {"C:\\DATA.V2\\ZONES.DAT", true, 17},
      {"SUB.D/ZONES", false, 4},
      {"A:ZONES", false, 0},
      {"A.B:C", true, 2},  // a colon does not hide the dot
      {"", false, 0},
      // The delimiter counts within the 64 characters after the dot only.
      {"A." + window + "\\X", false, 2},
      {"A." + window + "y\\X", true, 2},
      {"A." + window + "/X", false, 2},
      {"A." + window + "y/X", true, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // No position reaches 999, so a call that left dotPos unwritten would show, also where the
    // result is false.
    uint16_t dotPos = 999;
    EXPECT_EQ(HasExtension(String(row.name), dotPos), row.result);
    EXPECT_EQ(dotPos, row.dotPos);
  }
}

TEST(DefaultExtension, AppendsTheExtensionOnlyWhenNoneIsThere) {
  struct Row {
    std::string name, result;
  };
  // The dot is character 7 and the backslash character 72, the 65th after it, so the name passes
  // for one with an extension and comes back unchanged.
  const std::string far = "C:\\DIR." + std::string(64, 'x') + "\\ZONES";
  const Row rows[] = {
      {"ZONES", "ZONES.txt"},
      {"ZONES.DAT", "ZONES.DAT"},
      {"ZONES.", "ZONES."},
      {"..\\ZONES", "..\\ZONES.txt"},
      {"C:\\DATA.V2\\ZONES", "C:\\DATA.V2\\ZONES.txt"},
      {"C:\\DATA.V2\\ZONES.DAT", "C:\\DATA.V2\\ZONES.DAT"},
      {"SUB.D/ZONES", "SUB.D/ZONES.txt"},
      {"../zones", "../zones.txt"},
      {"A:ZONES", "A:ZONES.txt"},
      {"", ".txt"},
      {far, far},  // the dot lies more than 64 characters before the backslash
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    String result = DefaultExtension(String(row.name), String("txt"));
    EXPECT_EQ(Text(result), row.result);
    // The longest row has 77 characters, far from 255, so a set mark would be wrong here.
    EXPECT_FALSE(result.cut);
  }
}

TEST(DefaultExtension, KeepsTheCallersCaseAndCutsAt255) {
  EXPECT_EQ(Text(DefaultExtension(String("zones"), String("TXT"))), "zones.TXT");

  // 252 characters, the dot and "txt" make 256, one too many: the last "t" is dropped and the
  // result is marked cut.
  const std::string name(252, 'n');
  String result = DefaultExtension(String(name), String("txt"));
  EXPECT_EQ(Text(result), name + ".tx");
  EXPECT_TRUE(result.cut);
}

TEST(JustFilename, FinalComponentOfAtMost64Characters) {
  struct Row {
    std::string path, result;
  };
  const std::string long_name(70, 'p');
  // The rightmost delimiter decides, whichever kind it is: "dir\\sub/prog" gives "prog". One at
  // the very end leaves an empty name, and code 0 splits "AB" from "CD".
  const Row rows[] = {
      {"C:\\TOOLS\\PROG.EXE", "PROG.EXE"},
      {"A:PROG.EXE", "PROG.EXE"},
      {"PROG.EXE", "PROG.EXE"},
      {"C:\\TOOLS\\", ""},
      {"C:/TOOLS/PROG.EXE", "PROG.EXE"},
      {"/usr/local/bin/popr", "popr"},
      {"dir\\sub/prog", "prog"},
      {"", ""},
      {std::string("AB\0CD", 5), "CD"},
      {long_name, long_name.substr(0, 64)},
      {"C:\\" + long_name, long_name.substr(0, 64)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(Text(JustFilename(String(row.path))), row.result);
  }
}

TEST(DosDelimSet, HoldsCodeZeroColonBackslashAndSlash) {
  int members = 0;
  // Each member adds 1; a total of four and the four named codes together rule out any other
  // member.
  for (int c = 0; c < 256; ++c) members += DosDelimSet.Contains(static_cast<uint8_t>(c));
  EXPECT_EQ(members, 4);
  EXPECT_TRUE(DosDelimSet.Contains(0x00));
  EXPECT_TRUE(DosDelimSet.Contains(':'));
  EXPECT_TRUE(DosDelimSet.Contains('\\'));
  EXPECT_TRUE(DosDelimSet.Contains('/'));
}

}  // namespace
}  // namespace popr
