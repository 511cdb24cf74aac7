// The test kit's decoder of zone records, on bytes written out here and on
// the kit's encoders: every test that looks into popr's zone records reads
// them through it.

#include "tests/support/records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace popr::testkit {
namespace {

TEST(ZoneRecords, DecodeEveryEntryAndTellTheUsedOnes) {
  // The earliest date and 5.5, then 1 April 1981 and -2.75, in the bytes a
  // reader of the README writes down; the fill after them.
  std::string first = std::string("\xDA\x63\xDB\xFF\x00\x00\xB0\x40", 8) +
                      std::string("\x97\xAE\x00\x00\x00\x00\x30\xC0", 8);
  for (int k = 3; k <= 20; ++k) first += std::string("\xCC\xEE\x0B\x00\x00\x00\x00\x00", 8);
  // A negative zero is no fill; a fill between used entries is an entry.
  std::string second = TmzRecord({{Earliest, 1.0f}, {Latest, 0.0f}, {Latest, -0.0f}});
  auto tmz = ZoneRecords(first + second + "\x01\x02\x03", true);
  ASSERT_EQ(tmz.size(), 2u);
  ASSERT_EQ(tmz[0].size(), 20u);
  EXPECT_EQ(tmz[0][0].day, Earliest);
  EXPECT_EQ(tmz[0][0].value, 5.5f);
  EXPECT_EQ(tmz[0][1].day, 44695);
  EXPECT_EQ(tmz[0][1].value, -2.75f);
  EXPECT_TRUE(tmz[0][19].Unused());
  EXPECT_EQ(UsedEntries(tmz[0]), 2u);
  EXPECT_EQ(tmz[1][2].Bits(), 0x80000000u);
  EXPECT_EQ(UsedEntries(tmz[1]), 3u);

  auto tzn = ZoneRecords(TznRecord({{Earliest, -128}, {44239, 127}}) + TznRecord({}), false);
  ASSERT_EQ(tzn.size(), 2u);
  ASSERT_EQ(tzn[0].size(), 10u);
  EXPECT_EQ(tzn[0][0].value, -128.0f);
  EXPECT_EQ(tzn[0][1].day, 44239);
  EXPECT_EQ(tzn[0][1].value, 127.0f);
  EXPECT_EQ(UsedEntries(tzn[0]), 2u);
  // Entry 1 is always used, even when it holds the fill.
  EXPECT_EQ(UsedEntries(tzn[1]), 1u);
}

}  // namespace
}  // namespace popr::testkit
