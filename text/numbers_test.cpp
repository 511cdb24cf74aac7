/*
 * Checks the number reader with whole tokens, passed through the string_view overload, and with a
 * raw pointer and count. The accepted rows cover the limits of both notations, and the rejected
 * ones also check the value left behind.
 */
#include "text/numbers.h"

#include <gtest/gtest.h>

#include <string>

namespace popr {
namespace {

TEST(ParseInteger, AcceptsDecimalAndHexadecimalTokens) {
  struct Row {
    std::string text;
    int32_t value;
  };
  // Decimal and hexadecimal limits differ: 2147483648 is refused without a sign, while $80000000
  // is accepted as a bit pattern and gives INT32_MIN with or without "-".
  const Row rows[] = {
      {"+5", 5},
      {"5", 5},
      {"-0", 0},
      {"0000000123", 123},
      {"00000000000000000000000000000001", 1},  // leading zeros beyond ten digits
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"-2147483647", -2147483647},
      {"$7f", 127},
      {"$7F", 127},
      {"+$7f", 127},
      {"-$80", -128},
      {"$abcdef", 0xABCDEF},
      {"$9", 9},  // the highest decimal digit as a hexadecimal one
      {"$19", 25},
      {"-$a0", -160},
      {"$FFFFFFFF", -1},
      {"-$FFFFFFFF", 1},
      {"$80000000", INT32_MIN},
      {"-$80000000", INT32_MIN},
      {"$7FFFFFFF", INT32_MAX},
      {"$000000000FF", 255},  // leading zeros do not count towards the 32 bits
      {"$0", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    // Starts at a value that no row expects, so a call that left it untouched would fail the
    // comparison.
    int32_t value = 77;
    EXPECT_TRUE(ParseInteger(row.text, value));
    EXPECT_EQ(value, row.value);
  }
}

TEST(ParseInteger, RejectsMalformedTokensWithZero) {
  // Held as std::string so that the row of "5" and a code 0 keeps its length of 2; a plain C
  // string would end at the zero and pass as 5.
  const std::string rows[] = {
      "",           "+",           "-",          "$",           "+$",
      "-$",         "2147483648",  "-2147483649", "99999999999999999999",
      "$100000000", "$0100000000F", "5.0",        "1,5",         "12h",
      "1e2",        "0x10",        "$-5",        "+-5",         "--5",
      "$g",         " 5",          "5 ",         "5$",          std::string("5\0", 2),
      "\xB5",       "$7f ",
  };
  for (const std::string& text : rows) {
    SCOPED_TRACE(text);
    int32_t value = 77;
    EXPECT_FALSE(ParseInteger(text, value));
    EXPECT_EQ(value, 0);
  }
}

TEST(ParseInteger, ReadsOnlyTheGivenCount) {
  const uint8_t text[] = {'1', '2', 'x'};
  int32_t value = 0;
  EXPECT_TRUE(ParseInteger(text, 2, value));
  EXPECT_EQ(value, 12);
  // With one byte more in the count, the "x" is reached and the same array is refused.
  EXPECT_FALSE(ParseInteger(text, 3, value));
}

}  // namespace
}  // namespace popr
