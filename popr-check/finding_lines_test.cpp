// The writes that take a table's finding lines: as many whole lines as fit
// in PIPE_BUF bytes each, a longer line alone, every line once and in order.

#include "popr-check/finding_lines.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/cases.h"

namespace popr::check {
namespace {

struct WritesCase : testkit::Case {
  std::vector<size_t> lines;   // their lengths, the line feed included
  std::vector<size_t> writes;  // the lengths of the writes
};

class Writes : public testing::TestWithParam<WritesCase> {};

TEST_P(Writes, TakeWholeLinesAsFullAsTheyFit) {
  const WritesCase& c = GetParam();
  FindingLines lines;
  std::string all;
  for (size_t k = 0; k < c.lines.size(); ++k) {
    std::string line(c.lines[k] - 1, static_cast<char>('a' + k % 26));
    all += line + "\n";
    lines.Add([&line](std::string& out) { out += line; });
  }
  std::vector<size_t> sizes;
  std::string written;
  for (const std::string& write : lines.Writes()) {
    sizes.push_back(write.size());
    written += write;
    EXPECT_EQ(write.back(), '\n');
  }
  EXPECT_EQ(sizes, c.writes);
  EXPECT_EQ(written, all);
}

std::vector<size_t> Times(size_t count, size_t length, std::vector<size_t> after = {}) {
  std::vector<size_t> lines(count, length);
  lines.insert(lines.end(), after.begin(), after.end());
  return lines;
}

static_assert(PIPE_BUF == 4096, "the cases count with a PIPE_BUF of 4096 bytes");

INSTANTIATE_TEST_SUITE_P(
    Cases, Writes,
    testing::Values(WritesCase{"None", {}, {}},
                    WritesCase{"FullWrites", Times(100, 100), {4000, 4000, 2000}},
                    WritesCase{"ExactlyPipeBuf", Times(65, 64), {4096, 64}},
                    WritesCase{"LongLineAlone", {100, 5000, 100}, {100, 5000, 100}},
                    WritesCase{"LongLineFirst", {5000, 100}, {5000, 100}},
                    WritesCase{"ShortLineNearTheEndFits", Times(39, 100, {150, 100}), {4050, 100}},
                    WritesCase{"LongLineWithRoomDoesNotFit", Times(30, 100, {1200, 10}), {3000, 1210}}),
    testkit::CaseName());

}  // namespace
}  // namespace popr::check
