// Every zone of the zones file becomes one record of MaxChanges dated
// corrections, written when the next zone header or the end of the file is
// met. The two formats differ only in their record and in how a value is
// read and stored; the compiler is written once for both.

#include "translator/zones.h"

#include <cstring>
#include <string_view>

#include "calendar/pictures.h"
#include "fileio/console.h"
#include "fileio/run.h"
#include "records/layouts.h"
#include "translator/line_rules.h"
#include "translator/places.h"
#include "translator/statements.h"

namespace popr {

namespace {

// TMZ: real corrections, stored rounded to single precision.
struct Tmz {
  using Zone = TmzZone;
  static constexpr uint16_t ClearPlace = place::TmzClear;
  static constexpr uint16_t DatePlace = place::TmzDate;
  static constexpr uint16_t ValuePlace = place::TmzValue;
  // The correction of a value line, the rest of the line then skipped; rest
  // receives the offset where the value ended.
  static float ReadValueLine(TextRec& table, TableObserver* observer, uint64_t& rest) {
    float single;
    uint64_t start = TextOffset(table);
    // Mostly the single is found from the token at once, and the line end in
    // the same look. Such a value, of at most seven digits, fits a single:
    // the check of the store has nothing to stop.
    if (ReadTextSingleLine(table, single, rest)) {
      if (observer != nullptr) observer->ValueRead(single, {start, rest});
      return single;
    }
    ReadTmzCorrection(table, single, [&table, observer, &rest](long double value, uint64_t from) {
      rest = TextOffset(table);
      if (observer != nullptr) observer->ValueRead(value, {from, rest});
      CheckSingle(value, place::TmzStore);
      return true;
    });
    SkipTextLine(table);
    return single;
  }
};

// TZN: integer corrections of 8 bits.
struct Tzn {
  using Zone = TznZone;
  static constexpr uint16_t ClearPlace = place::TznClear;
  static constexpr uint16_t DatePlace = place::TznDate;
  static constexpr uint16_t ValuePlace = place::TznValue;
  static int8_t ReadValueLine(TextRec& table, TableObserver* observer, uint64_t& rest) {
    uint64_t start = TextOffset(table);
    int32_t value = ReadTextInteger(table);
    rest = TextOffset(table);
    if (observer != nullptr) observer->ValueRead(value, {start, rest});
    CheckRange(value, MinWholeValue, MaxWholeValue, place::TznRange);
    SkipTextLine(table);
    return static_cast<int8_t>(value);
  }
};

// The limit message up to its line number: "Error: Number of Time Changes
// for Zone is LIMITED to " the limit "! (Line ".
struct LimitMessageStart {
  static constexpr std::string_view Lead = "Error: Number of Time Changes for Zone is LIMITED to ";
  static constexpr std::string_view Then = "! (Line ";
  constexpr explicit LimitMessageStart(uint16_t limit) {
    for (char c : Lead) chars[length++] = static_cast<uint8_t>(c);
    uint8_t digits[5] = {};
    size_t count = 0;
    for (uint16_t rest = limit; count == 0 || rest != 0; rest /= 10) {
      digits[count++] = static_cast<uint8_t>('0' + rest % 10);
    }
    while (count > 0) chars[length++] = digits[--count];
    for (char c : Then) chars[length++] = static_cast<uint8_t>(c);
  }
  uint8_t chars[Lead.size() + 5 + Then.size()] = {};
  size_t length = 0;
};
template <uint16_t Limit>
constexpr LimitMessageStart LimitMessageStartOf{Limit};

template <typename Format>
class ZoneCompiler {
 public:
  using Zone = typename Format::Zone;
  static constexpr uint16_t MaxChanges = Zone::Entries;  // MaxChanges

  explicit ZoneCompiler(ZonesPass& pass) : pass_(pass), observer_(pass.observer) {}

  void Compile() {
    TextRec& table = pass_.table;
    String& lineText = pass_.lineText;
    while (!AtEnd(table, place::ZonesEnd)) {
      // The bytes of the line taken as a header or a date line; empty when
      // it was not read for it.
      TableSpan span{TextOffset(table), TextOffset(table)};
      // On the first pass a first line that begins with "#" is itself the
      // first zone header.
      if (entry_ > 1 || (!lineText.StartsWith('#') && !AtEnd(table, place::FirstHeaderEnd))) {
        for (;;) {
          span.start = TextOffset(table);
          ReadLine(table, lineText, place::ZoneLine);
          span.end = TextOffset(table);
          ++pass_.line;
          if (IsSignificantZoneLine(lineText)) break;
          if (observer_ != nullptr) {
            observer_->ZoneLine(ZoneLineKind::Skipped, lineText, span, 0, 0, false);
          }
          span.start = span.end;
          if (AtEnd(table, place::ZoneLineEnd)) break;
        }
      }
      if (IsZoneHeader(lineText) || AtEnd(table, place::ZoneStartEnd)) {
        if (observer_ != nullptr) {
          observer_->ZoneLine(ZoneLineKind::Header, lineText, span, 1, MinDate, zoneStarted_);
        }
        if (zoneStarted_) {
          WriteZoneRecord();
          if (AtEnd(table, place::LastZoneEnd)) lastZoneWritten_ = true;
        }
        zoneStarted_ = true;
        StartZoneRecord();
      } else {
        EntryAt(entry_, Format::DatePlace).day = DateStringToDate(DatePicture, lineText);
        if (observer_ != nullptr) {
          observer_->ZoneLine(ZoneLineKind::DateLine, lineText, span, entry_, zone_.At(entry_).day,
                              zoneStarted_);
        }
      }
      ReadValue();
      ++pass_.line;
      ++entry_;
      if (entry_ >= MaxChanges) {
        WriteLimitMessage();
        entry_ = MaxChanges;
      }
    }
    if (zoneStarted_ && !lastZoneWritten_) WriteZoneRecord();
  }

 private:
  // Entry k of the zone being filled, its index range-tested at place.
  typename Zone::Entry& EntryAt(uint16_t k, uint16_t place) {
    CheckRange(k, 1, Zone::Entries, place);
    return zone_.At(k);
  }

  void StartZoneRecord() {
    for (uint16_t k = 1; k <= MaxChanges; ++k) {
      EntryAt(k, Format::ClearPlace) = typename Zone::Entry{MaxDate, 0};
    }
    entry_ = 1;
    EntryAt(1, Format::DatePlace).day = MinDate;
  }

  void WriteZoneRecord() {
    if (pass_.records != nullptr) {
      uint8_t bytes[Zone::Size];
      EncodeRecord(zone_, bytes);
      WriteRecord(*pass_.records, bytes);
      CheckInOutRes(place::ZoneRecordWrite);
    }
    Write("+", place::ZoneMark);
    if (observer_ != nullptr) observer_->ZoneWritten();
  }

  // The value that follows a zone header or a date line, from the start of
  // the next line; the rest of its line is discarded. (The entry's index,
  // 1 to MaxChanges, always passes its test: where it is made, before or
  // after the skip, changes nothing.)
  void ReadValue() {
    TextRec& table = pass_.table;
    uint64_t rest;
    auto correction = Format::ReadValueLine(table, observer_, rest);
    EntryAt(entry_, Format::ValuePlace).correction = correction;
    CheckInOutRes(place::ValueRead);
    if (observer_ != nullptr) observer_->ValueStored(entry_, correction, {rest, TextOffset(table)});
  }

  void WriteLimitMessage() {
    EndTextLine(Output);
    CheckInOutRes(place::LimitGap);
    // The message comes once per value past the limit: it is put together
    // here and put as one item, its limit's part made at compile time.
    constexpr const LimitMessageStart& start = LimitMessageStartOf<Zone::Entries>;
    uint8_t text[sizeof start.chars + IntegerTextMax + 1];
    std::memcpy(text, start.chars, sizeof start.chars);
    uint8_t number[IntegerTextMax];
    size_t digits = IntegerText(static_cast<int32_t>(pass_.line), number);
    std::memcpy(text + start.length, number, IntegerTextMax);
    text[start.length + digits] = ')';
    WriteTextChars(Output, text, start.length + digits + 1);
    EndTextLine(Output);
    CheckInOutRes(place::Limit);
    if (observer_ != nullptr) observer_->LimitMessage(MaxChanges, pass_.line);
  }

  ZonesPass& pass_;
  TableObserver* const observer_;  // null in popr
  Zone zone_{};                   // arp1 or arp: the zone being filled
  uint16_t entry_ = 1;            // i: the entry being filled, 1 to MaxChanges
  bool zoneStarted_ = false;      // nn > 0: a zone header has been met
  bool lastZoneWritten_ = false;  // ee: the last zone was written at the end of the file
};

}  // namespace

void ReadZonesFormat(ZonesPass& pass) {
  pass.line = 1;
  ReadLine(pass.table, pass.lineText, place::FirstLine);
  pass.line = 2;
  pass.format = ZonesFormatOf(pass.lineText);
  if (pass.observer != nullptr) {
    pass.observer->FormatLine(pass.lineText, {0, TextOffset(pass.table)}, pass.format);
  }
}

void CompileZones(ZonesPass& pass) {
  if (pass.format == RecordKind::Tmz) {
    ZoneCompiler<Tmz>(pass).Compile();
  } else {
    ZoneCompiler<Tzn>(pass).Compile();
  }
}

}  // namespace popr
