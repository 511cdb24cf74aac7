/*
 * Checks how a command line is split into arguments, cut to length and indexed. The fixture owns
 * the words and the pointer array, hands them to SetCommandLine, and reads the arguments back by
 * number. The code under test keeps the pointer it is given, so a test must call Use before it
 * asks for arguments, and the fixture has to outlive those questions.
 */
#include "text/arguments.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace popr {
namespace {

class Arguments : public testing::Test {
 protected:
  // The recorded argv points into this fixture, which is about to be destroyed; an empty command
  // line replaces it so that no later call reads freed memory.
  void TearDown() override { SetCommandLine(0, nullptr); }

  // Hands the words over as argv[1] onwards behind a program name.
  void Use(std::vector<std::string> words) {
    // Stored before any c_str() is taken: the pointers in argv_ stay good only while words_ is
    // left unchanged.
    words_ = std::move(words);
    argv_.assign(1, "prog");
    for (const std::string& w : words_) argv_.push_back(w.c_str());
    argv_.push_back(nullptr);
    // The closing null is not counted, so two words give argc 3: "prog" and the words.
    SetCommandLine(static_cast<int>(argv_.size() - 1), argv_.data());
  }

  std::vector<std::string> All() {
    std::vector<std::string> found;
    for (int16_t n = 1; n <= ArgumentCount(); ++n) found.emplace_back(ArgumentText(n).View());
    return found;
  }

 private:
  std::vector<std::string> words_;
  std::vector<const char*> argv_;
};

TEST_F(Arguments, SplitsTheJoinedTailAtCodesUpTo0x20) {
  std::string everySeparator;
  // Covers 32 codes. Code 0 is left out because it would end the argv element instead of
  // separating two arguments.
  for (char c = 0x01; c <= 0x20; ++c) everySeparator += c;
  struct Row {
    const char* what;
    std::vector<std::string> argv;
    std::vector<std::string> arguments;
  };
  // Some literals are split because a hex escape takes in every hex digit after it: "\x01b" would
  // be one character. The rows with codes from 0x80 up fail if a signed char is compared with
  // 0x20, as such codes would then be negative.
  const Row rows[] = {
      {"no arguments", {}, {}},
      {"blanks only", {"", "  ", "\t"}, {}},
      {"one word each", {"7", "ZONES", "SUMMER"}, {"7", "ZONES", "SUMMER"}},
      {"one tail in one element", {" 7  ZONES\tSUMMER"}, {"7", "ZONES", "SUMMER"}},
      {"quotes do not group", {"\"My Zones.txt\""}, {"\"My", "Zones.txt\""}},
      {"control characters separate", {"a\x01" "b\x1F" "c\x20" "d"}, {"a", "b", "c", "d"}},
      {"every code from 0x01 to 0x20 separates", {"x" + everySeparator + "y"}, {"x", "y"}},
      {"code 0x21 and up belong to arguments", {"\x21\x7F\xFF"}, {"\x21\x7F\xFF"}},
      {"Cyrillic is not split", {"\x8F\xE0\xA8\xAC\xA5\xE0.txt"}, {"\x8F\xE0\xA8\xAC\xA5\xE0.txt"}},
      {"ordinary characters stay", {"-x", "/y", "'z'"}, {"-x", "/y", "'z'"}},
      {"empty elements between", {"A", "", "B"}, {"A", "B"}},
      {"separators after each element's last argument", {"7 \t", "ZONES\x1F", " ", "SUMMER "},
       {"7", "ZONES", "SUMMER"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Use(row.argv);
    EXPECT_EQ(ArgumentCount(), static_cast<int16_t>(row.arguments.size()));
    EXPECT_EQ(All(), row.arguments);
    // Past the last argument, and for negative numbers, the text is empty.
    int16_t past = static_cast<int16_t>(row.arguments.size() + 1);
    // One past the end is the nearest number that must fail; with no arguments it is 1.
    EXPECT_TRUE(ArgumentText(past).Empty());
    EXPECT_TRUE(ArgumentText(-1).Empty());
    EXPECT_TRUE(ArgumentText(INT16_MIN).Empty());
  }
}

TEST_F(Arguments, RepeatedCallsGiveTheSameText) {
  Use({"7", "ZONES"});
  // Asks for 2, then 1, then 2 again, so an implementation that only moved forward through the
  // tail would be caught.
  EXPECT_EQ(ArgumentText(2).View(), "ZONES");
  EXPECT_EQ(ArgumentText(1).View(), "7");
  EXPECT_EQ(ArgumentText(2).View(), "ZONES");
  EXPECT_EQ(ArgumentCount(), 2);
  EXPECT_EQ(ArgumentCount(), 2);
}

TEST_F(Arguments, LongArgumentKeepsItsFirst255AndIsMarkedCut) {
  const std::string fits(255, 'f');
  // 259 characters, four over the limit, with an ending that would show if the wrong part were
  // kept.
  const std::string tooLong = std::string(255, 'l') + "TAIL";
  Use({fits, tooLong, "next"});
  EXPECT_EQ(ArgumentCount(), 3);

  String first = ArgumentText(1);
  EXPECT_EQ(first.View(), fits);
  EXPECT_FALSE(first.cut);

  String second = ArgumentText(2);
  EXPECT_EQ(second.View(), std::string(255, 'l'));
  EXPECT_TRUE(second.cut);

  // The rest of a long argument does not become an argument of its own.
  EXPECT_EQ(ArgumentText(3).View(), "next");
  EXPECT_FALSE(ArgumentText(3).cut);

  // One character beyond 255 is already cut.
  Use({std::string(255, 'm') + "X"});
  EXPECT_EQ(ArgumentText(1).View(), std::string(255, 'm'));
  EXPECT_TRUE(ArgumentText(1).cut);
}

TEST_F(Arguments, ArgumentZeroIsTheRunningProgram) {
  Use({"7", "ZONES"});
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  ASSERT_GT(length, 0);
  std::string expected(path, static_cast<size_t>(length));
  // Argument 0 comes back as the same String type, so a long program path is cut at 255 as well.
  if (expected.size() > 255) expected.resize(255);
  EXPECT_EQ(ArgumentText(0).View(), expected);
  // "prog" is the argv[0] that Use hands over; it serves only when the link cannot be read or its
  // path fills the buffer.
  EXPECT_NE(ArgumentText(0).View(), "prog");
}

}  // namespace
}  // namespace popr
