// The first line of each day, the few looked through and the many in a
// map, against a map of them all, over runs of days that repeat.

#include "popr-check/first_lines.h"

#include <map>
#include <random>

#include <gtest/gtest.h>

namespace popr::check {
namespace {

TEST(FirstLines, AreTheLinesEachDayFirstStoodOn) {
  std::mt19937 random(25);
  FirstLines lines;
  for (int run = 0; run < 200; ++run) {
    std::map<Date, uint32_t> expected;
    int days = static_cast<int>(random() % 100);
    int spread = 1 + static_cast<int>(random() % 120);
    for (uint32_t line = 1; line <= static_cast<uint32_t>(days); ++line) {
      Date day = static_cast<Date>(random() % spread) - 1;
      auto [at, fresh] = expected.try_emplace(day, line);
      ASSERT_EQ(lines.Note(day, line), fresh ? 0u : at->second) << "run " << run << " line " << line;
    }
    lines.Clear();
  }
}

}  // namespace
}  // namespace popr::check
