// What the compilers tell an observer about their reading: what each line of
// a table was taken as and how each value was stored. popr passes none (a
// null pointer in the pass record, tested once per event); popr-check passes
// one to say, line by line, what popr makes of a table, from popr's own
// reading rather than a second parser of the formats.
//
// Every read of the table is followed by an event before anything else is
// read, so an observer that notes TextOffset of the table at each event knows
// which bytes each read took: those between the offset at the event before
// and the offset now (the span of the event). Events come before the check
// that may end the run on what was read, so the last event tells where a
// failure (106, 201, 205) stood.
#pragma once

#include <cstdint>

#include "calendar/dates.h"
#include "text/short_string.h"

namespace popr {

// What a zones table's line was taken as.
enum class ZoneLineKind : uint8_t {
  Skipped,    // empty, one character once trimmed, or a comment (";")
  Header,     // "#": a new zone starts. The first line as a header has an
              // empty span: it was read as the format line.
  EndHeader,  // the table ends after this line, which is taken as a zone
              // header whatever it holds; a zone started before it is written,
              // and this one only when it is the first. After a skipped line
              // it has an empty span: it is that line.
  Change,     // a date line: a change of the zone being filled
  Replacing,  // a date line past the zone's limit: it replaces the zone's last entry
  Dropped,    // a date line before the first zone header, dropped with its value
};

// The fields of a summer switch line, in their fixed columns.
struct SwitchFields {
  const ShortString<10>& date;  // columns 1 to 10
  uint8_t separator;            // column 11, whatever it is (a line end too)
  const ShortString<5>& time;   // columns 12 to 16
  const String& keyword;        // the rest of the line
};

// Each event does nothing unless an observer says otherwise.
class TableObserver {
 public:
  // Zones table. The first line, which names the format.
  virtual void FormatLine(const String& /*text*/, bool /*tmz*/) {}
  // Every further line read whole, and what it was taken as. entry is the
  // entry the line fills and day the day stored in it (MinDate for a
  // header); both 0 for a skipped line.
  virtual void ZoneLine(ZoneLineKind /*kind*/, const String& /*text*/, uint16_t /*entry*/,
                        Date /*day*/) {}
  // The limit message, printed after a value, with the line number it shows.
  virtual void LimitMessage(uint16_t /*limit*/, uint32_t /*line*/) {}
  // A zone was written as a record: the zone a header ends is written after
  // that header's event.
  virtual void ZoneWritten() {}

  // Summer table. An empty or comment line between blocks.
  virtual void SkippedYearLine(const String& /*text*/) {}
  // The year line that starts a block, with the day stored for its 1 January.
  virtual void YearLine(const String& /*text*/, Date /*yearStart*/) {}
  // A switch line, summer or winter, and what was stored from it.
  virtual void SwitchLine(bool /*winter*/, const SwitchFields& /*fields*/, DateTimeRec /*when*/,
                          uint8_t /*onLastSunday*/) {}
  // The block was written as a year record.
  virtual void YearWritten() {}

  // Both tables. A value's token read, the separators before it included,
  // before it is range-tested; a pending 106 has left it 0.
  virtual void ValueRead(long double /*value*/) {}
  // The value stored in entry (0 for a summer block), the rest of its line
  // skipped.
  virtual void ValueStored(uint16_t /*entry*/, long double /*stored*/) {}

 protected:
  ~TableObserver() = default;
};

}  // namespace popr
