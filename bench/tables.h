// Generated tables for the benchmarks: the largest zones table the format
// allows (65,535 lines, TMZ zones of 19 changes each) or one of any size, and
// a large summer table. Each generator also gives the write calls a run of
// popr on its table must make, which is what the I/O floor program repeats.
#pragma once

#include <cstdint>
#include <cstdio>

namespace popr::bench {

// The line count of the original system's 16-bit line counter.
inline constexpr uint64_t LargestZonesLines = 65535;

// What popr writes for a table: records of the pass's record file, and the
// console statements that reach a character device as one write each.
struct TableCounts {
  uint64_t lines = 0;
  uint64_t bytes = 0;
  uint64_t records = 0;
  uint64_t statements = 0;
};

// A TMZ zones table of 38-line zones (a header, its value and 18 dated
// changes, so each zone is one change past the warning limit), cut to end
// after exactly `lines` lines, or grown to at least `bytes` bytes when bytes
// is not 0. Counts the zones pass's records and statements (with the banner,
// the format line, the headings and "OK!").
// With `vary` not 0, zones vary, 2 vary, 3 vary, ... start with another
// value and the table is otherwise the same: a new table against the old
// one, differing in a few zones.
TableCounts WriteZonesTable(std::FILE* out, uint64_t lines, uint64_t bytes = 0, uint64_t vary = 0);

// A summer table of `years` year blocks, with comment lines between some of
// them. Counts the summer pass's records and statements only.
TableCounts WriteSummerTable(std::FILE* out, uint64_t years);

}  // namespace popr::bench
