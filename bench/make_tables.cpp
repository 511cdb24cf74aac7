// popr-bench-tables: writes a benchmark table and prints what popr must write
// for it, as "lines L bytes B records R statements S".
//
//   popr-bench-tables zones FILE            the largest table: 65,535 lines
//   popr-bench-tables zones FILE --bytes N  a zones table of at least N bytes
//   popr-bench-tables zones FILE --vary N   the largest table, zones N, 2N, ...
//                                           starting with another value
//   popr-bench-tables summer FILE YEARS     a summer table of YEARS year blocks

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/tables.h"

namespace {

int Usage() {
  std::fputs(
      "usage: popr-bench-tables zones FILE [--bytes N | --vary N]\n"
      "       popr-bench-tables summer FILE YEARS\n",
      stderr);
  return 2;
}

bool ParseCount(const char* text, uint64_t& value) {
  char* end = nullptr;
  value = std::strtoull(text, &end, 10);
  return end != text && *end == '\0' && value > 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace popr::bench;
  if (argc < 3) return Usage();
  bool zones = std::strcmp(argv[1], "zones") == 0;
  uint64_t bytes = 0;
  uint64_t vary = 0;
  uint64_t years = 0;
  if (zones) {
    if (argc == 5 && std::strcmp(argv[3], "--bytes") == 0) {
      if (!ParseCount(argv[4], bytes)) return Usage();
    } else if (argc == 5 && std::strcmp(argv[3], "--vary") == 0) {
      if (!ParseCount(argv[4], vary)) return Usage();
    } else if (argc != 3) {
      return Usage();
    }
  } else if (std::strcmp(argv[1], "summer") != 0 || argc != 4 || !ParseCount(argv[3], years)) {
    return Usage();
  }
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  TableCounts counts = zones ? WriteZonesTable(out, LargestZonesLines, bytes, vary)
                             : WriteSummerTable(out, years);
  if (std::fclose(out) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  std::printf("lines %llu bytes %llu records %llu statements %llu\n",
              static_cast<unsigned long long>(counts.lines),
              static_cast<unsigned long long>(counts.bytes),
              static_cast<unsigned long long>(counts.records),
              static_cast<unsigned long long>(counts.statements));
  return 0;
}
