// A table read with an observer: the events' spans cover the bytes read, one
// after another from the first byte to where the reading stopped, whatever
// the lines hold and wherever the reading ends.

#include "translator/reading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/cases.h"

namespace popr {
namespace {

class Spans : public TableObserver {
 public:
  void FormatLine(const String&, TableSpan span, RecordKind) override { Take("format", span); }
  void ZoneLine(ZoneLineKind kind, const String&, TableSpan span, uint16_t, Date, bool) override {
    Take(kind == ZoneLineKind::Header ? "header" : kind == ZoneLineKind::DateLine ? "date" : "skipped", span);
  }
  void SkippedYearLine(const String&, TableSpan span) override { Take("skipped", span); }
  void YearLine(const String&, TableSpan span, Date) override { Take("year", span); }
  void SwitchLine(bool winter, const SwitchLineFields&, TableSpan span, DateTimeRec, uint8_t) override {
    Take(winter ? "winter" : "summer", span);
  }
  void ValueRead(long double, TableSpan span) override { Take("value", span); }
  void ValueStored(uint16_t, long double, TableSpan span) override { Take("rest", span); }

  // The spans as "event start-end", the empty ones left out; and the gaps
  // and overlaps between them.
  std::vector<std::string> taken;
  std::vector<std::string> broken;
  uint64_t end = 0;

 private:
  void Take(const char* event, TableSpan span) {
    if (span.Empty()) return;
    if (span.start != end) {
      broken.push_back(std::string(event) + " starts at " + std::to_string(span.start) + ", not " +
                       std::to_string(end));
    }
    taken.push_back(std::string(event) + " " + std::to_string(span.start) + "-" + std::to_string(span.end));
    end = span.end;
  }
};

struct SpanCase : testkit::Case {
  TableKind kind;
  std::string table;
  int exitCode;
  uint64_t stop;  // where the reading stops (a mark, the end of the value popr stops on); All: the end
};

class ReadingSpans : public testing::TestWithParam<SpanCase> {};

TEST_P(ReadingSpans, FollowEachOtherFromTheFirstByteToTheStop) {
  const SpanCase& c = GetParam();
  Spans spans;
  TableReading reading = ReadTable(c.table, c.kind, &spans);
  EXPECT_EQ(reading.exitCode, c.exitCode);
  uint64_t stop = c.stop == static_cast<uint64_t>(-1) ? c.table.size() : c.stop;
  EXPECT_EQ(reading.stop, stop);
  for (const std::string& line : spans.broken) ADD_FAILURE() << line;
  EXPECT_EQ(spans.end, stop) << testing::PrintToString(spans.taken);
  EXPECT_GE(spans.taken.size(), 2u);
}

constexpr uint64_t All = static_cast<uint64_t>(-1);

INSTANTIATE_TEST_SUITE_P(
    Tables, ReadingSpans,
    testing::Values(
        SpanCase{"Zones", TableKind::Zones,
                 "TMZ\r\n; a comment\r\n#1 A\r\n\r\n3 a remark\r\n01.04.1981\r\n4\r\n\r\n#2 B\r\n5.5\r\n", 0, All},
        SpanCase{"ZonesWithoutLastLineEnd", TableKind::Zones, "TZN\r\n#1 A\r\n3\r\n01.04.1981\r\n4", 0, All},
        SpanCase{"ZonesOfCarriageReturnsAlone", TableKind::Zones, "TMZ\r#1 A\r3\r01.04.1981\r4\r", 0, All},
        SpanCase{"ZonesEndingAtTheMark", TableKind::Zones, "TMZ\r\n#1 A\r\n3\r\n\x1a#2 B\r\n4\r\n", 0, 14},
        SpanCase{"ZonesStoppingOnAValue", TableKind::Zones, "TMZ\r\n#1 A\r\n3\r\n01.04.1981\r\n4x\r\n#2 B\r\n", 106,
                 28},
        SpanCase{"Summer", TableKind::Summer,
                 "; years\r\n2010\r\n1\r\n28.03.2010 02:00 LASTSUNDAY\r\n31.10.2010 03:00\r\n\r\n2011\r\n\r\n1\r\n"
                 "27.03.2011 02:00\r\n30.10.2011 03:00 LASTSUNDAY\r\n",
                 0, All},
        SpanCase{"SummerStoppingOnARange", TableKind::Summer,
                 "2010\r\n1\r\n28.03.2010 02:00\r\n31.10.2010 03:00\r\n2011\r\n300\r\n", 201, 54}),
    testkit::CaseName());

}  // namespace
}  // namespace popr
