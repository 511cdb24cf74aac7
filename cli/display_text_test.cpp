// Texts of a table as the screen and JSON show them: ASCII as it stands,
// UTF-8 kept, anything else taken as code page 866; and the short way for
// ASCII against the converter's way.

#include "cli/display_text.h"

#include <cstdint>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/cases.h"

namespace popr::cli {
namespace {

struct TextCase : testkit::Case {
  std::string bytes;
  std::string utf8, screen, json;
};

class DisplayText : public testing::TestWithParam<TextCase> {};

TEST_P(DisplayText, OnTheScreenAndInJson) {
  const TextCase& c = GetParam();
  EXPECT_EQ(Utf8Text(c.bytes), c.utf8);
  EXPECT_EQ(ScreenText(c.bytes), c.screen);
  EXPECT_EQ(JsonString(c.bytes), c.json);
  std::string appended = "x";
  AppendJsonString(appended, c.bytes);
  EXPECT_EQ(appended, "x" + c.json);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayText,
    testing::Values(
        TextCase{"Empty", "", "", "", "\"\""},
        TextCase{"Ascii", "#1 Kaliningrad", "#1 Kaliningrad", "#1 Kaliningrad", "\"#1 Kaliningrad\""},
        TextCase{"QuotesAndBackslashes", "a\"b\\c", "a\"b\\c", "a\"b\\c", "\"a\\\"b\\\\c\""},
        TextCase{"ControlCharacters", std::string("\t\r\n\x01\x1f\x7f", 6) + std::string(1, '\0'),
                 std::string("\t\r\n\x01\x1f\x7f", 6) + std::string(1, '\0'), "???????",
                 "\"\\u0009\\u000d\\u000a\\u0001\\u001f\\u007f\\u0000\""},
        TextCase{"Utf8", "#\xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0",
                 "#\xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0",
                 "#\xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0",
                 "\"#\xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0\""},
        TextCase{"CodePage866", "#\x8c\xae\xe1\xaa\xa2\xa0\t\"",
                 "#\xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0\t\"",
                 "#\xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0?\"",
                 "\"#\xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0\\u0009\\\"\""},
        TextCase{"Utf8CutShortIsCodePage866", "\xd0 \xff", "\xe2\x95\xa8 \xc2\xa0",
                 "\xe2\x95\xa8 \xc2\xa0", "\"\xe2\x95\xa8 \xc2\xa0\""}),
    testkit::CaseName());

// JSON's escapes, written here apart from the code: a quote and a
// backslash after a backslash, the other control characters as \u00xx.
std::string JsonOfAscii(const std::string& text) {
  static const char hex[] = "0123456789abcdef";
  std::string json = "\"";
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (u < 0x20 || u == 0x7F) {
      json += "\\u00";
      json += hex[u >> 4];
      json += hex[u & 15];
    } else {
      json += c;
    }
  }
  return json + "\"";
}

// Every ASCII text takes the short way; a byte above 0x7F after it sends
// the same text through the converter, which must give the same for it.
TEST(DisplayTextAscii, TakesTheShortWayAsTheConverterTakesIt) {
  std::mt19937 random(25);
  for (int k = 0; k < 2000; ++k) {
    std::string text(k < 128 ? 1 : random() % 40, '\0');
    for (char& c : text) c = static_cast<char>(k < 128 ? k : random() % 128);
    SCOPED_TRACE(testing::PrintToString(text));
    std::string json = JsonOfAscii(text);
    ASSERT_EQ(JsonString(text), json);
    ASSERT_EQ(Utf8Text(text), text);
    std::string converted = JsonString(text + "\xd0\x9c");
    ASSERT_EQ(converted, json.substr(0, json.size() - 1) + "\xd0\x9c\"");
    ASSERT_EQ(Utf8Text(text + "\x8c"), text + "\xd0\x9c");
  }
}

}  // namespace
}  // namespace popr::cli
