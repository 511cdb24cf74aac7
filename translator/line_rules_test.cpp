// The rules that read a summer table's year lines and keywords, each against
// the strings it is written to spare: a year line's 1 January is that of
// "01.01." and the trimmed line, a keyword LASTSUNDAY once trimmed and
// upper-cased.

#include "translator/line_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace popr {
namespace {

// Lines as tables hold them, and as they should not: blanks and tabs about
// the year, years of other lengths, letters, high codes, the longest line.
const std::string lines[] = {
    "2010",       " 1981\t",     "\t\t2037 ",   "0000",        "   ",        "",
    "99",         "12345",       "20 10",       "2o10",        "1582",       "-4710",
    "3999",       "4000",        "\xE0" "2010", "2010\xFF",    "01.01.2010", "2010 remark",
    "lastsunday", " LASTSUNDAY", "LastSunday ", "LASTSUNDAYS", "LAST SUNDAY", "lastsundaY\r",
    "\xEC" "ASTSUNDAY",
    std::string(255, ' ') ,      std::string(250, ' ') + "2010",  std::string(255, '7'),
};

TEST(YearLineStart, IsTheStartOfNewYearOfTheTrimmedLine) {
  SetDefaultYear();
  for (const std::string& text : lines) {
    SCOPED_TRACE(testing::PrintToString(text));
    String line(text);
    EXPECT_EQ(YearLineStart(line), DateStringToDate(DatePicture, "01.01." + Trim(line)));
  }
  EXPECT_EQ(YearLineStart(String(" 1981\t")), DMYtoDate(1, 1, 1981));
  EXPECT_EQ(YearLineStart(String("20 10")), BadDate);
}

TEST(SaysLastSunday, IsTheKeywordTrimmedInAnyCase) {
  for (const std::string& text : lines) {
    SCOPED_TRACE(testing::PrintToString(text));
    String keyword(text);
    EXPECT_EQ(SaysLastSunday(keyword), StUpcase(Trim(keyword)) == "LASTSUNDAY");
  }
  EXPECT_TRUE(SaysLastSunday(String("lastsundaY\r")));
  EXPECT_FALSE(SaysLastSunday(String("LASTSUNDAYS")));
}

}  // namespace
}  // namespace popr
