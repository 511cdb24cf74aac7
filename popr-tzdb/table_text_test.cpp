// Values, dates and comment lines as the tables hold them.

#include "popr-tzdb/table_text.h"

#include <gtest/gtest.h>

#include <cmath>

#include "fileio/reals.h"

namespace popr::tzdb {
namespace {

// Every offset of up to 100 hours either way, to the second: the value
// written is the single nearest to the offset in hours (reckoned exactly:
// a single times 3600 is exact in double precision), and popr's reading
// rules take the text back to that very single.
TEST(TmzValueText, IsTheNearestSingleAndReadsBack) {
  for (int32_t seconds = -360000; seconds <= 360000; ++seconds) {
    std::string text = TmzValueText(seconds);
    long double read = 0;
    ASSERT_TRUE(ParseReal(reinterpret_cast<const uint8_t*>(text.data()), text.size(), read)) << text;
    float value = StoreSingle(read);
    double error = std::fabs(static_cast<double>(value) * 3600.0 - seconds);
    for (float neighbour : {std::nextafter(value, -INFINITY), std::nextafter(value, INFINITY)}) {
      ASSERT_LE(error, std::fabs(static_cast<double>(neighbour) * 3600.0 - seconds)) << seconds << " " << text;
    }
  }
  EXPECT_EQ(TmzValueText(10800), "3");
  EXPECT_EQ(TmzValueText(19800), "5.5");
  EXPECT_EQ(TmzValueText(-12600), "-3.5");
  EXPECT_EQ(TmzValueText(20700), "5.75");
}

TEST(IsLastSunday, OnlyTheLastSundayOfItsMonth) {
  EXPECT_TRUE(IsLastSunday(cctz::civil_day(2010, 3, 28)));
  EXPECT_TRUE(IsLastSunday(cctz::civil_day(2010, 10, 31)));   // the month's last day
  EXPECT_TRUE(IsLastSunday(cctz::civil_day(2015, 2, 22)));    // a February of 28 days
  EXPECT_FALSE(IsLastSunday(cctz::civil_day(2010, 3, 21)));   // a Sunday, not the last
  EXPECT_FALSE(IsLastSunday(cctz::civil_day(2010, 3, 29)));   // the month's last Monday
  EXPECT_FALSE(IsLastSunday(cctz::civil_day(2016, 2, 21)));   // 28 February 2016 is the last
  EXPECT_TRUE(IsLastSunday(cctz::civil_day(2016, 2, 28)));
}

TEST(TableText, LinesEndInCarriageReturnAndLineFeed) {
  TableText table;
  table.Line("TMZ");
  table.Comment(std::string(70, 'a') + " " + std::string(20, 'b') + " c");
  EXPECT_EQ(table.Text(), "TMZ\r\n; " + std::string(70, 'a') + "\r\n;   " + std::string(20, 'b') + " c\r\n");
}

TEST(DateLines, AreTenCharacters) {
  EXPECT_EQ(DateText(cctz::civil_day(1981, 4, 1)), "01.04.1981");
  EXPECT_EQ(SwitchLine(cctz::civil_second(2010, 3, 28, 2, 0, 0)), "28.03.2010 02:00 LASTSUNDAY");
  EXPECT_EQ(SwitchLine(cctz::civil_second(1973, 3, 4, 3, 0, 0)), "04.03.1973 03:00");
  EXPECT_TRUE(IsWritableDate(cctz::civil_day(1582, 10, 15)));
  EXPECT_FALSE(IsWritableDate(cctz::civil_day(1582, 10, 14)));
  EXPECT_TRUE(IsWritableDate(cctz::civil_day(3999, 12, 31)));
  EXPECT_FALSE(IsWritableDate(cctz::civil_day(4000, 1, 1)));
}

}  // namespace
}  // namespace popr::tzdb
