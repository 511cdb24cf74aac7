// Every zone of the zones file becomes one record of MaxChanges dated
// corrections, written when the next zone header or the end of the file is
// met. The two formats differ only in their record and in how a value is
// read and stored; the compiler is written once for both.

#include "translator/zones.h"

#include "calendar/pictures.h"
#include "fileio/console.h"
#include "fileio/reals.h"
#include "fileio/run.h"
#include "records/layouts.h"
#include "text/strings.h"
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
  static float ReadCorrection(TextRec& table, TableObserver* observer) {
    // Mostly the single is found from the token at once. Such a value fits
    // a single: the check, made on the single, passes as it would on the
    // value read. An observer is told the value read, so it takes the
    // general way.
    if (float single; observer == nullptr && ReadTextSingle(table, single)) {
      CheckSingle(single, place::TmzStore);
      return single;
    }
    long double value = ReadTextReal(table);
    if (observer != nullptr) observer->ValueRead(value);
    CheckSingle(value, place::TmzStore);
    return StoreSingle(value);
  }
};

// TZN: integer corrections of 8 bits.
struct Tzn {
  using Zone = TznZone;
  static constexpr uint16_t ClearPlace = place::TznClear;
  static constexpr uint16_t DatePlace = place::TznDate;
  static constexpr uint16_t ValuePlace = place::TznValue;
  static int8_t ReadCorrection(TextRec& table, TableObserver* observer) {
    int32_t value = ReadTextInteger(table);
    if (observer != nullptr) observer->ValueRead(value);
    CheckRange(value, -128, 127, place::TznRange);
    return static_cast<int8_t>(value);
  }
};

// The picture of a date line, with its fields found once for every line.
const PictureLayout DatePicture("dd.mm.yyyy");

// Skipped lines: fewer than two characters once trimmed, or a comment.
bool IsSignificantZoneLine(const String& line) {
  return TrimmedLength(line) >= 2 && !line.StartsWith(';');
}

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
      // On the first pass a first line that begins with "#" is itself the
      // first zone header.
      if (entry_ > 1 || (!lineText.StartsWith('#') && !AtEnd(table, place::FirstHeaderEnd))) {
        for (;;) {
          ReadLine(table, lineText, place::ZoneLine);
          ++pass_.line;
          if (IsSignificantZoneLine(lineText)) break;
          if (observer_ != nullptr) observer_->ZoneLine(ZoneLineKind::Skipped, lineText, 0, 0);
          if (AtEnd(table, place::ZoneLineEnd)) break;
        }
      }
      if (lineText.StartsWith('#') || AtEnd(table, place::ZoneStartEnd)) {
        if (observer_ != nullptr) ObserveHeader();
        if (zoneStarted_) {
          WriteZoneRecord();
          if (AtEnd(table, place::LastZoneEnd)) lastZoneWritten_ = true;
        }
        zoneStarted_ = true;
        StartZoneRecord();
      } else {
        EntryAt(entry_, Format::DatePlace).day = DateStringToDate(DatePicture, lineText);
        if (observer_ != nullptr) ObserveDate();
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
    uint8_t bytes[Zone::Size];
    EncodeRecord(zone_, bytes);
    WriteRecord(pass_.records, bytes);
    CheckInOutRes(place::ZoneRecordWrite);
    Write("+", place::ZoneMark);
    if (observer_ != nullptr) observer_->ZoneWritten();
  }

  // The value that follows a zone header or a date line, from the start of
  // the next line; the rest of its line is discarded.
  void ReadValue() {
    auto correction = Format::ReadCorrection(pass_.table, observer_);
    EntryAt(entry_, Format::ValuePlace).correction = correction;
    SkipTextLine(pass_.table);
    CheckInOutRes(place::ValueRead);
    if (observer_ != nullptr) {
      observedValueEntry_ = entry_;
      observer_->ValueStored(entry_, correction);
    }
  }

  void WriteLimitMessage() {
    EndTextLine(Output);
    CheckInOutRes(place::LimitGap);
    WriteTextString(Output, "Error: Number of Time Changes for Zone is LIMITED to ");
    WriteTextInteger(Output, MaxChanges);
    WriteTextString(Output, "! (Line ");
    WriteTextInteger(Output, static_cast<int32_t>(pass_.line));
    WriteTextString(Output, ")");
    EndTextLine(Output);
    CheckInOutRes(place::Limit);
    if (observer_ != nullptr) observer_->LimitMessage(MaxChanges, pass_.line);
  }

  // The line just read starts a zone: a header, or whatever line the table
  // ends with. Told before the zone before it is written.
  void ObserveHeader() {
    ZoneLineKind kind =
        pass_.lineText.StartsWith('#') ? ZoneLineKind::Header : ZoneLineKind::EndHeader;
    observer_->ZoneLine(kind, pass_.lineText, 1, MinDate);
  }

  // A date line stored in entry_: a change of the zone, one that replaces the
  // entry the value before it filled (past the limit), or one read before
  // any zone header, which the header's clearing drops.
  void ObserveDate() {
    ZoneLineKind kind = !zoneStarted_                     ? ZoneLineKind::Dropped
                        : entry_ == observedValueEntry_ ? ZoneLineKind::Replacing
                                                        : ZoneLineKind::Change;
    observer_->ZoneLine(kind, pass_.lineText, entry_, zone_.At(entry_).day);
  }

  ZonesPass& pass_;
  TableObserver* const observer_;  // null in popr
  Zone zone_{};                   // arp1 or arp: the zone being filled
  uint16_t entry_ = 1;            // i: the entry being filled, 1 to MaxChanges
  bool zoneStarted_ = false;      // nn > 0: a zone header has been met
  bool lastZoneWritten_ = false;  // ee: the last zone was written at the end of the file
  uint16_t observedValueEntry_ = 0;  // with an observer: the entry the last value filled
};

}  // namespace

void ReadZonesFormat(ZonesPass& pass) {
  pass.line = 1;
  ReadLine(pass.table, pass.lineText, place::FirstLine);
  pass.line = 2;
  pass.tmz = Trim(StUpcase(pass.lineText)) == "TMZ";
  if (pass.observer != nullptr) pass.observer->FormatLine(pass.lineText, pass.tmz);
}

void CompileZones(ZonesPass& pass) {
  if (pass.tmz) {
    ZoneCompiler<Tmz>(pass).Compile();
  } else {
    ZoneCompiler<Tzn>(pass).Compile();
  }
}

}  // namespace popr
