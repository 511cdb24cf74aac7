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
TEST(OffsetHoursText, IsTheNearestSingleAndReadsBack) {
  for (int32_t seconds = -360000; seconds <= 360000; ++seconds) {
    std::string text = OffsetHoursText(seconds);
    long double read = 0;
    ASSERT_TRUE(ParseReal(reinterpret_cast<const uint8_t*>(text.data()), text.size(), read)) << text;
    float value = StoreSingle(read);
    double error = std::fabs(static_cast<double>(value) * 3600.0 - seconds);
    for (float neighbour : {std::nextafter(value, -INFINITY), std::nextafter(value, INFINITY)}) {
      ASSERT_LE(error, std::fabs(static_cast<double>(neighbour) * 3600.0 - seconds)) << seconds << " " << text;
    }
  }
  EXPECT_EQ(OffsetHoursText(10800), "3");
  EXPECT_EQ(OffsetHoursText(19800), "5.5");
  EXPECT_EQ(OffsetHoursText(-12600), "-3.5");
  EXPECT_EQ(OffsetHoursText(20700), "5.75");
}

TEST(IsLastSundayOfMonth, OnlyTheLastSundayOfItsMonth) {
  auto lastSunday = [](int year, int month, int day) {
    return IsLastSundayOfMonth(DayOf(cctz::civil_day(year, month, day)));
  };
  EXPECT_TRUE(lastSunday(2010, 3, 28));
  EXPECT_TRUE(lastSunday(2010, 10, 31));   // the month's last day
  EXPECT_TRUE(lastSunday(2015, 2, 22));    // a February of 28 days
  EXPECT_FALSE(lastSunday(2010, 3, 21));   // a Sunday, not the last
  EXPECT_FALSE(lastSunday(2010, 3, 29));   // the month's last Monday
  EXPECT_FALSE(lastSunday(2016, 2, 21));   // 28 February 2016 is the last
  EXPECT_TRUE(lastSunday(2016, 2, 28));
}

TEST(TableText, LinesEndInCarriageReturnAndLineFeed) {
  TableText table;
  ASSERT_TRUE(table.FormatLine(RecordKind::Tmz));
  ASSERT_TRUE(table.WrappedComment(std::string(70, 'a') + " " + std::string(20, 'b') + " c"));
  EXPECT_EQ(table.Text(), "TMZ\r\n; " + std::string(70, 'a') + "\r\n;   " + std::string(20, 'b') + " c\r\n");
}

TEST(GregorianDates, AreTenCharactersFrom1582On) {
  EXPECT_EQ(GregorianDateText(cctz::civil_day(1981, 4, 1)), "01.04.1981");
  TableText table;
  DateTimeRec sunday = WhenOf(cctz::civil_second(2010, 3, 28, 2, 0, 0));
  ASSERT_TRUE(table.SwitchLine(sunday, IsLastSundayOfMonth(sunday.D), DateRange::Gregorian));
  DateTimeRec march = WhenOf(cctz::civil_second(1973, 3, 4, 3, 0, 0));
  ASSERT_TRUE(table.SwitchLine(march, IsLastSundayOfMonth(march.D), DateRange::Gregorian));
  EXPECT_EQ(table.Text(), "28.03.2010 02:00 LASTSUNDAY\r\n04.03.1973 03:00\r\n");
  EXPECT_TRUE(IsWritableDate(cctz::civil_day(1582, 10, 15)));
  EXPECT_FALSE(IsWritableDate(cctz::civil_day(1582, 10, 14)));
  EXPECT_TRUE(IsWritableDate(cctz::civil_day(3999, 12, 31)));
  EXPECT_FALSE(IsWritableDate(cctz::civil_day(4000, 1, 1)));
}

}  // namespace
}  // namespace popr::tzdb
