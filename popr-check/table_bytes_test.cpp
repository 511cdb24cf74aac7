// The editor lines of a table's bytes: the line and column of every byte,
// asked in the order popr's reading asks, backwards and at random, and the
// line ends before the end-of-file mark, against a count made byte by byte.

#include "popr-check/table_bytes.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/cases.h"

namespace popr::check {
namespace {

// Line (from 1) and column (from 1) of every byte, counted one by one: a
// carriage return and a line feed after it end one line, either alone ends
// one too.
struct Place {
  uint32_t line, column;
};
std::vector<Place> Counted(const std::string& bytes) {
  std::vector<Place> places;
  uint32_t line = 1, column = 1;
  for (size_t k = 0; k < bytes.size(); ++k) {
    places.push_back({line, column++});
    if (bytes[k] == '\r' && k + 1 < bytes.size() && bytes[k + 1] == '\n') {
      places.push_back({line, column});
      ++k;
    }
    if (bytes[k] == '\r' || bytes[k] == '\n') {
      ++line;
      column = 1;
    }
  }
  places.push_back({line, column});  // the end of the table
  return places;
}

TableBytes::LineEnds CountedEnds(const std::string& bytes) {
  TableBytes::LineEnds ends;
  for (size_t k = 0; k < bytes.size() && bytes[k] != '\x1a'; ++k) {
    if (bytes[k] == '\r') {
      ++ends.carriageReturns;
      if (k + 1 < bytes.size() && bytes[k + 1] == '\n') ++k;
    } else if (bytes[k] == '\n') {
      if (ends.loneLineFeeds++ == 0) ends.firstLoneLineFeed = k;
    }
  }
  return ends;
}

struct BytesCase : testkit::Case {
  std::string bytes;
};

class Lines : public testing::TestWithParam<BytesCase> {};

void ExpectPlaces(const std::string& bytes, const std::vector<uint64_t>& offsets) {
  TableBytes table(bytes);
  std::vector<Place> places = Counted(bytes);
  for (uint64_t offset : offsets) {
    ASSERT_EQ(table.LineAt(offset), places[offset].line) << "at " << offset;
    ASSERT_EQ(table.ColumnAt(offset), places[offset].column) << "at " << offset;
  }
}

TEST_P(Lines, OfEveryByteForwardBackwardAndAtRandom) {
  const std::string& bytes = GetParam().bytes;
  std::vector<uint64_t> offsets(bytes.size() + 1);
  for (uint64_t k = 0; k < offsets.size(); ++k) offsets[k] = k;
  ExpectPlaces(bytes, offsets);
  std::reverse(offsets.begin(), offsets.end());
  ExpectPlaces(bytes, offsets);
  std::shuffle(offsets.begin(), offsets.end(), std::mt19937(25));
  ExpectPlaces(bytes, offsets);
}

TEST_P(Lines, EndsBeforeTheMarkAreCounted) {
  const std::string& bytes = GetParam().bytes;
  TableBytes::LineEnds ends = TableBytes(bytes).CountLineEnds(), counted = CountedEnds(bytes);
  EXPECT_EQ(ends.carriageReturns, counted.carriageReturns);
  EXPECT_EQ(ends.loneLineFeeds, counted.loneLineFeeds);
  EXPECT_EQ(ends.firstLoneLineFeed, counted.firstLoneLineFeed);
}

// Lines of every length around the sixteen bytes looked at together, each
// kind of line end at every place of them.
std::string EveryEndEverywhere() {
  const char* const ends[] = {"\r\n", "\r", "\n", "\r\r\n", "\n\r", "\r\n\n"};
  std::string bytes;
  for (int length = 0; length < 40; ++length) {
    for (const char* end : ends) bytes += std::string(length, 'x') + end;
  }
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Lines,
    testing::Values(BytesCase{"Empty", ""}, BytesCase{"NoLineEnd", "TMZ"},
                    BytesCase{"CarriageReturnsAndLineFeeds", "TMZ\r\n#1\r\n3\r\n01.04.1981\r\n4\r\n"},
                    BytesCase{"LineFeedsAlone", "TMZ\n#1\n3\n"},
                    BytesCase{"CarriageReturnsAlone", "TMZ\r#1\r3\r"},
                    BytesCase{"MixedAndDoubled", "\r\n\r\r\n\n\n\r\r"},
                    BytesCase{"LineFeedAloneAfterTheMark", "TZN\r\n#1\r\n\x1a\n3\r\n"},
                    BytesCase{"LineFeedAloneBeforeTheMark", "TZN\r\n#1\n\x1a\r\n"},
                    BytesCase{"MarkAtTheStart", "\x1a\r\n\n"},
                    BytesCase{"LongLines", std::string(100, 'x') + "\r\n" + std::string(33, 'y') + "\n"},
                    BytesCase{"EveryEndEverywhere", EveryEndEverywhere()}),
    testkit::CaseName());

}  // namespace
}  // namespace popr::check
