#include "bench/tables.h"

#include <cstring>

namespace popr::bench {

namespace {

// Line ends as popr reads them: a carriage return and a line feed.
constexpr char LineEnd[] = "\r\n";

// The values and remarks of real tables, taken in turn.
constexpr const char* TmzValues[] = {"3",   "-2.75", "5.5",  "4 summer", "3.5",
                                     "-11", "0.25",  "12.75", "2 from 1991", "-3.5"};

// A small fixed generator: every run of the benchmark reads the same bytes.
class Lcg {
 public:
  uint32_t Next(uint32_t below) {
    state_ = state_ * 6364136223846793005u + 1442695040888963407u;
    return static_cast<uint32_t>(state_ >> 33) % below;
  }

 private:
  uint64_t state_ = 0x5eed;
};

class TableWriter {
 public:
  explicit TableWriter(std::FILE* out) : out_(out) {}

  void Line(const char* text) {
    std::fputs(text, out_);
    std::fputs(LineEnd, out_);
    counts.bytes += std::strlen(text) + 2;
    ++counts.lines;
  }

  void Date(uint32_t day, uint32_t month, uint32_t year) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u.%02u.%04u", day, month, year);
    Line(text);
  }

  TableCounts counts;

 private:
  std::FILE* out_;
};

// One zone: the header, its value (the next one of the values when the zone
// varies, the generator drawing the same) and `changes` dated changes.
void WriteZone(TableWriter& writer, Lcg& random, uint64_t zone, uint64_t changes, bool varies) {
  char header[48];
  std::snprintf(header, sizeof header, "#Zone %llu remark", static_cast<unsigned long long>(zone));
  writer.Line(header);
  writer.Line(TmzValues[(random.Next(10) + (varies ? 1 : 0)) % 10]);
  for (uint64_t k = 0; k < changes; ++k) {
    writer.Date(1 + random.Next(28), 1 + random.Next(12), 1900 + random.Next(130));
    writer.Line(TmzValues[random.Next(10)]);
  }
  ++writer.counts.records;
  ++writer.counts.statements;  // its "+"
  // From the 19th value on, each value is followed by the limit message: a
  // line end and the message line, two statements.
  uint64_t values = changes + 1;
  if (values >= 19) writer.counts.statements += 2 * (values - 18);
}

}  // namespace

TableCounts WriteZonesTable(std::FILE* out, uint64_t lines, uint64_t bytes, uint64_t vary) {
  constexpr uint64_t ZoneChanges = 18;
  constexpr uint64_t ZoneLines = 2 + 2 * ZoneChanges;
  TableWriter writer(out);
  Lcg random;
  writer.Line("TMZ");
  uint64_t zone = 0;
  auto next = [&](uint64_t changes) {
    ++zone;
    WriteZone(writer, random, zone, changes, vary != 0 && zone % vary == 0);
  };
  if (bytes != 0) {
    while (writer.counts.bytes < bytes) next(ZoneChanges);
  } else {
    while (writer.counts.lines + ZoneLines <= lines) next(ZoneChanges);
    uint64_t rest = lines - writer.counts.lines;
    if (rest % 2 == 1) writer.Line("; the last zone");
    if (rest >= 2) next((rest - 2) / 2);
  }
  // The banner, the format line, "Compile Zones: ", its line end and "OK!".
  writer.counts.statements += 5;
  return writer.counts;
}

TableCounts WriteSummerTable(std::FILE* out, uint64_t years) {
  TableWriter writer(out);
  Lcg random;
  writer.Line("; year, value, summer switch, winter switch");
  for (uint64_t k = 0; k < years; ++k) {
    uint32_t year = 1900 + static_cast<uint32_t>(k % 2100);
    if (random.Next(8) == 0) writer.Line(random.Next(2) == 0 ? "" : "; next year");
    char text[48];
    std::snprintf(text, sizeof text, "%04u", year);
    writer.Line(text);
    writer.Line(random.Next(4) == 0 ? "2" : "1");
    std::snprintf(text, sizeof text, "%02u.03.%04u 02:00 LASTSUNDAY", 25 + random.Next(7), year);
    writer.Line(text);
    std::snprintf(text, sizeof text, "%02u.10.%04u 03:00%s", 25 + random.Next(7), year,
                  random.Next(2) == 0 ? " LASTSUNDAY" : "");
    writer.Line(text);
    ++writer.counts.records;
    ++writer.counts.statements;
  }
  // The opening and closing records; the heading and the closing "+" line.
  writer.counts.records += 2;
  writer.counts.statements += 2;
  return writer.counts;
}

}  // namespace popr::bench
