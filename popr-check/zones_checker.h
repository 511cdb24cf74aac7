// The checker of a zones table, from the zone compiler's events. It also
// keeps what popr stored, record by record, as the events told it, so that
// a test can hold it against popr's own record files.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "popr-check/first_lines.h"
#include "popr-check/table_checker.h"
#include "records/layouts.h"

namespace popr::check {

// A zone record as popr filled it: all its entries, each value as the
// record holds it (a single, or a whole number of a byte).
struct StoredEntry {
  Date day;
  float value;
};
using StoredZone = std::vector<StoredEntry>;

class ZonesChecker final : public TableChecker {
 public:
  using TableChecker::TableChecker;

  void FormatLine(const String& text, TableSpan span, RecordKind format) override;
  void ZoneLine(ZoneLineKind kind, const String& text, TableSpan span, uint16_t entry, Date day,
                bool zoneStarted) override;
  void LimitMessage(uint16_t limit, uint32_t line) override;
  void ZoneWritten() override;
  void ValueStored(uint16_t entry, long double stored, TableSpan span) override;

  // What popr wrote, record by record, taken out of the checker.
  std::vector<StoredZone> TakeStored() { return std::move(written_); }

 private:
  void NoValue(uint32_t dueLine, const char* what, bool atMark) override;
  void FinishTable() override;
  void ReadingEnded() override;
  bool RealValues() const override { return format_ == RecordKind::Tmz; }
  const char* WholeNumbers() const override { return "the values of a TZN table are"; }

  void StartZone(uint32_t line, const String& text);
  void EndZone();
  void CheckDate(uint32_t line, const String& text, Date day);

  RecordKind format_ = RecordKind::Tzn;
  uint16_t entries_ = TznZone::Entries;
  uint32_t lastLine_ = 1;  // the line of the event before, for an event with no read
  bool lastSkipped_ = false;  // the event before was a skipped line
  // The finding of a skipped line of one character, held until the next
  // event: the table's last line is taken as a zone's header after all when
  // no zone has started.
  std::optional<Diagnostic> shortLine_;
  bool inZone_ = false;
  uint16_t lastValueEntry_ = 0;  // the entry the value before filled
  uint32_t zonesStarted_ = 0, zonesWritten_ = 0;
  // The line of a zone header with nothing after it: whether popr writes
  // its zone (with the value 0) is known when the reading has ended.
  uint32_t headerWithoutValue_ = 0;
  struct Zone {
    uint32_t line = 0;
    std::string name;    // the header line, quoted for a message
    std::string header;  // as it stands
    Date lastDate = BadDate;         // the converted date before, and its line
    uint32_t lastDateLine = 0;
    std::vector<uint32_t> entryLines;  // the line that filled each entry
    uint32_t firstLimit = 0;           // the value line of the first limit message
    uint32_t firstLimitNumber = 0;     // the number that message shows
    std::vector<uint32_t> replacing;   // lines of changes past the limit
    uint32_t firstReplaced = 0;        // the line of the change the first replaces
    StoredZone stored;
  } zone_;
  FirstLines dates_;  // the zone's converted dates, each with its first line
  std::deque<StoredZone> unwritten_;  // zones ended by a header, written after its event
  std::vector<StoredZone> written_;
};

}  // namespace popr::check
