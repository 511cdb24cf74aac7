// What the compilers tell an observer about their reading: what each line of
// a table was taken as and how each value was stored. popr passes none (a
// null pointer in the pass record, tested once per event); a companion
// program passes one to learn what popr makes of a table from popr's own
// reading rather than from a second parser of the formats. The compilers
// read the same way whether an observer is attached or not.
//
// Every event carries the span of the table's bytes that its reads took, so
// the spans of all the events of a reading follow each other without a gap.
// Events come before the check that may end the run on what was read, so
// the last event tells where a failure (106, 201, 205) stood.
#pragma once

#include <cstdint>

#include "calendar/dates.h"
#include "records/kinds.h"
#include "text/short_string.h"
#include "translator/line_rules.h"

namespace popr {

// The bytes of a table that one event's reads took: offsets start to end
// (end not included), counted from the start of the file.
struct TableSpan {
  uint64_t start = 0;
  uint64_t end = 0;
  bool Empty() const { return start == end; }
};

// What a zones table's line was taken as.
enum class ZoneLineKind : uint8_t {
  Skipped,  // empty, one character once trimmed, or a comment (";")
  Header,   // a zone starts: a line that starts with "#", or whatever line
            // the table ends with. The first line as a header has an empty
            // span (it was read as the format line), and so has the last
            // line when it was skipped: its own event came before.
  DateLine, // a date line, whose day is stored in an entry
};

// Each event does nothing unless an observer says otherwise. popr never
// attaches an observer, so one may allocate: its handlers return before the
// run reads on, and nothing they own lives in a frame that the end path's
// jump leaves.
class TableObserver {
 public:
  // Zones table. The first line, which names the format.
  virtual void FormatLine(const String& /*text*/, TableSpan /*span*/, RecordKind /*format*/) {}
  // Every further line read whole, and what it was taken as. For a header,
  // zoneStarted says whether a zone was being filled, which the header ends
  // (it is written after this event unless the table ends here); entry is 1
  // and day MinDate. For a date line it says whether any zone has started: a
  // date line before the first header is read and then dropped with its
  // value; entry is the entry the line fills and day the day stored in it.
  // Both are 0 for a skipped line.
  virtual void ZoneLine(ZoneLineKind /*kind*/, const String& /*text*/, TableSpan /*span*/,
                        uint16_t /*entry*/, Date /*day*/, bool /*zoneStarted*/) {}
  // The limit message, printed after a value, with the line number it shows.
  virtual void LimitMessage(uint16_t /*limit*/, uint32_t /*line*/) {}
  // A zone was written as a record: the zone a header ends is written after
  // that header's event.
  virtual void ZoneWritten() {}

  // Summer table. An empty or comment line between blocks.
  virtual void SkippedYearLine(const String& /*text*/, TableSpan /*span*/) {}
  // The year line that starts a block, with the day stored for its 1 January.
  virtual void YearLine(const String& /*text*/, TableSpan /*span*/, Date /*yearStart*/) {}
  // A switch line, summer or winter, and what was stored from it.
  virtual void SwitchLine(bool /*winter*/, const SwitchLineFields& /*fields*/, TableSpan /*span*/,
                          DateTimeRec /*when*/, uint8_t /*onLastSunday*/) {}
  // The block was written as a year record.
  virtual void YearWritten() {}

  // Both tables. A value's token read, the separators before it included,
  // before it is range-tested; a pending 106 has left it 0.
  virtual void ValueRead(long double /*value*/, TableSpan /*span*/) {}
  // The value stored in entry (0 for a summer block), with the rest of its
  // line, which was skipped.
  virtual void ValueStored(uint16_t /*entry*/, long double /*stored*/, TableSpan /*span*/) {}

 protected:
  ~TableObserver() = default;
};

}  // namespace popr
