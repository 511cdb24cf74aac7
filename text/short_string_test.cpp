/*
 * Pins down the value rules of short strings: what a store or concatenation keeps, when the cut
 * mark is set, carried or cleared, and how positions are clamped. Many cases sit one step either
 * side of a limit, such as 255 characters or the end of the string. Table-driven tests name the
 * failing row through SCOPED_TRACE.
 */
#include "text/short_string.h"

#include <gtest/gtest.h>

#include <string>

namespace popr {
namespace {

// The view carries its length, so characters of code 0 survive the conversion and failures print
// as ordinary strings.
std::string Text(const String& s) { return std::string(s.View()); }

TEST(ShortStringStore, KeepsTheFirstNCharactersAndMarksTheCut) {
  // Goes through the converting constructor from 255 to 5 characters, which offers 7 characters to
  // Assign; 5 are kept, and the difference sets the mark.
  ShortString<5> shorter = String("ABCDEFG");
  EXPECT_EQ(shorter.Length(), 5);
  EXPECT_EQ(shorter.View(), "ABCDE");
  EXPECT_TRUE(shorter.cut);

  // Exactly filling the capacity drops nothing, so the mark must stay clear.
  ShortString<5> exact = String("ABCDE");
  EXPECT_EQ(exact.View(), "ABCDE");
  EXPECT_FALSE(exact.cut);

  // A cut value stays marked when copied on into a larger string.
  String wider = shorter;
  EXPECT_EQ(Text(wider), "ABCDE");
  EXPECT_TRUE(wider.cut);

  // Assigning a whole value over a cut one clears the mark.
  shorter = String("XY");
  EXPECT_EQ(shorter.View(), "XY");
  EXPECT_FALSE(shorter.cut);
}

TEST(ShortStringStore, CodeZeroIsAnOrdinaryCharacter) {
  // The explicit length 3 is needed: built from the bare literal, the string would stop before the
  // code 0 and hold only "A".
  String s(std::string_view("A\0B", 3));
  EXPECT_EQ(s.Length(), 3);
  EXPECT_EQ(s.At(2), 0);
  EXPECT_EQ(s.At(3), 'B');
  EXPECT_FALSE(s == String("A"));
}

TEST(ShortStringConcatenation, CutsAt255Characters) {
  const std::string a(200, 'a');
  // The 200 characters of a leave 55 places, exactly the run of "b". A "c" in the result would
  // show that the wrong part was kept.
  const std::string b = std::string(55, 'b') + std::string(45, 'c');
  String joined = String(a) + String(b);
  EXPECT_EQ(joined.Length(), 255);
  EXPECT_EQ(Text(joined), a + std::string(55, 'b'));
  EXPECT_TRUE(joined.cut);

  // 200 + 55 reaches 255 with nothing dropped, the longest result that is not cut.
  String full = String(std::string(200, 'a')) + String(std::string(55, 'b'));
  EXPECT_EQ(full.Length(), 255);
  EXPECT_FALSE(full.cut);

  String small = String("popr_") + String("7") + String(".tmz");
  EXPECT_EQ(Text(small), "popr_7.tmz");
  EXPECT_FALSE(small.cut);
}

TEST(ShortStringConcatenation, SeveralTermsShareOneIntermediate) {
  // "popr_" + a 250-character argument already fills 255: ".tmz" is lost.
  const std::string arg(250, 'x');
  // The first "+" gives 255 characters and no cut. The second finds no room, takes 0 of the 4
  // characters and sets the mark.
  String name = String("popr_") + String(arg) + String(".tmz");
  EXPECT_EQ(Text(name), "popr_" + arg);
  EXPECT_TRUE(name.cut);

  // With 248 characters two of the four characters of ".tmz" still fit.
  String partly = String("popr_") + String(std::string(248, 'x')) + String(".tmz");
  EXPECT_EQ(Text(partly), "popr_" + std::string(248, 'x') + ".t");
  EXPECT_TRUE(partly.cut);
}

TEST(ShortStringConcatenation, KeepsTheCutOfEitherTerm) {
  ShortString<3> left = String("ABCD");
  ASSERT_TRUE(left.cut);
  // The joined text has only 4 characters, so the mark can come only from the operand, not from
  // reaching the limit.
  EXPECT_TRUE((String(left) + String("x")).cut);
  EXPECT_TRUE((String("x") + String(left)).cut);
  EXPECT_FALSE((String("x") + String("y")).cut);
}

TEST(ShortStringComparison, BytesThenLengths) {
  struct Row {
    std::string a, b;
    int sign;
  };
  const Row rows[] = {
      {"TMZ", "TMZ", 0},
      {"TMZ", "TMZ ", -1},        // the shorter is the smaller
      {"TMZ", "TMz", -1},         // no case folding: Z (0x5A) below z (0x7A)
      {"", "", 0},
      {"", "A", -1},
      {"B", "AZZ", 1},            // the first differing pair decides
      {"\x80", "a", 1},           // bytes compare unsigned
      {std::string("A\0", 2), "A", 1},
      {"abc", "abd", -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.a + " / " + row.b);
    int forward = Compare(String(row.a), String(row.b));
    int backward = Compare(String(row.b), String(row.a));
    // Reduced to its sign, because the declaration promises only negative, zero or positive, not
    // -1 and 1.
    EXPECT_EQ((forward > 0) - (forward < 0), row.sign);
    EXPECT_EQ((backward > 0) - (backward < 0), -row.sign);
    // Equality has its own implementation with memcmp, so it is checked here for agreement with
    // Compare.
    EXPECT_EQ(String(row.a) == String(row.b), row.sign == 0);
  }
}

TEST(ShortStringComparison, IgnoresTheCutMark) {
  ShortString<3> cut = String("TMZX");
  ASSERT_TRUE(cut.cut);
  // Converting to String keeps the mark, so a marked and an unmarked value really are compared;
  // only length and bytes count.
  EXPECT_TRUE(String(cut) == String("TMZ"));
  EXPECT_EQ(Compare(String(cut), String("TMZ")), 0);
}

TEST(ShortStringSubString, ClampsIndexAndCount) {
  struct Row {
    int16_t index, count;
    const char* result;
  };
  // An index below 1 is raised first and the count applied from there: -7 with count 2 gives "AB",
  // not an empty result. For 4 with count 100 the last position, 103, is lowered to 6, giving
  // "DEF".
  const Row rows[] = {
      {1, 3, "ABC"},   {0, 3, "ABC"},    {-7, 2, "AB"},  {3, 2, "CD"},
      {4, 100, "DEF"}, {6, 1, "F"},      {7, 1, ""},     {300, 1, ""},
      {2, 0, ""},      {2, -5, ""},      {1, 32767, "ABCDEF"}, {5, 2, "EF"},
  };
  const String s("ABCDEF");
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.index << "," << row.count);
    EXPECT_EQ(Text(SubString(s, row.index, row.count)), row.result);
  }
  EXPECT_EQ(Text(SubString(String(), 1, 5)), "");
}

TEST(ShortStringSubString, KeepsTheCutMark) {
  ShortString<4> cut = String("ABCDEF");
  EXPECT_TRUE(SubString(cut, 2, 2).cut);
  // Position 9 lies past the 4 stored characters, so the result is empty, yet it still has to
  // carry the mark.
  EXPECT_TRUE(SubString(cut, 9, 2).cut);
  EXPECT_FALSE(SubString(String("ABCDEF"), 2, 2).cut);
}

TEST(ShortStringSearch, LeftmostPositionOrZero) {
  struct Row {
    std::string pattern, s;
    uint16_t position;
  };
  // A pattern as long as the text can match only at position 1. The row with a leading code 0
  // shows that the search compares by length and does not stop at a zero.
  const Row rows[] = {
      {"", "ABC", 0},        // empty pattern
      {"", "", 0},
      {"ABCD", "ABC", 0},    // longer than S
      {"X", "ABC", 0},
      {"A", "ABC", 1},
      {"C", "ABC", 3},
      {"BC", "ABCBC", 2},    // the leftmost of two
      {"aa", "aaa", 1},
      {"\\", "C:\\DATA", 3},
      {"b", "ABC", 0},       // no case folding
      {std::string("\0B", 2), std::string("A\0B", 3), 2},
      {"ABC", "ABC", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pattern + " in " + row.s);
    EXPECT_EQ(Search(String(row.pattern), String(row.s)), row.position);
  }
}

TEST(ShortStringRemove, CutsOutTheRangeOrLeavesSAlone) {
  struct Row {
    int16_t index, count;
    const char* result;
  };
  // Unlike SubString, an index of 0 or less is not raised to 1 but leaves the string unchanged. A
  // range that reaches the end only shortens it: 4 with count 3 sets the length to 3.
  const Row rows[] = {
      {1, 1, "BCDEF"},   {3, 2, "ABEF"},  {6, 1, "ABCDE"},    {4, 3, "ABC"},
      {4, 100, "ABC"},   {1, 6, ""},      {1, 32767, ""},     {2, 0, "ABCDEF"},
      {2, -1, "ABCDEF"}, {0, 2, "ABCDEF"}, {-3, 2, "ABCDEF"}, {7, 1, "ABCDEF"},
      {10, 1, "ABCDEF"}, {200, 3, "ABCDEF"},
      {300, 1, "ABCDEF"}, {256, 1, "ABCDEF"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.index << "," << row.count);
    // Built anew for each row because Remove changes its argument in place.
    String s("ABCDEF");
    Remove(s, row.index, row.count);
    EXPECT_EQ(Text(s), row.result);
  }
}

TEST(ShortStringRemove, WorksOnAFullString) {
  std::string full(255, 'a');
  // Offset 254 is position 255, the last one a String can hold; the different letter shows which
  // end was removed.
  full[254] = 'z';
  String s(full);
  Remove(s, 255, 1);
  EXPECT_EQ(Text(s), std::string(254, 'a'));

  String t(full);
  // The gap ends at 254, so tail is 255 and exactly one character moves to the front.
  Remove(t, 1, 254);
  EXPECT_EQ(Text(t), "z");
}

}  // namespace
}  // namespace popr
