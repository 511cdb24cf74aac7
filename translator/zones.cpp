// The zone corrections compiler: every zone of the zones file becomes one
// record of MaxChanges dated corrections, written when the next zone header
// or the end of the file is met.

#include "calendar/pictures.h"
#include "fileio/console.h"
#include "fileio/reals.h"
#include "fileio/record_file.h"
#include "fileio/run.h"
#include "text/strings.h"
#include "translator/compilers.h"
#include "translator/places.h"
#include "translator/state.h"
#include "translator/statements.h"

namespace popr {

namespace {

// Skipped lines: fewer than two characters once trimmed, or a comment.
bool IsSignificantZoneLine(const String& line) {
  return Trim(line).len >= 2 && !line.StartsWith(';');
}

// Entry k of the zone being filled, its index range-tested at place.
poprRec1& TmzEntry(uint16_t k, uint16_t place) {
  CheckRange(k, 1, arrpopr1::Entries, place);
  return zone.arp1.At(k);
}
poprRec& TznEntry(uint16_t k, uint16_t place) {
  CheckRange(k, 1, arrpopr::Entries, place);
  return zone.arp.At(k);
}

void SetDate(uint16_t k, Date date) {
  if (driver.tmz) {
    TmzEntry(k, place::TmzDate).dat = date;
  } else {
    TznEntry(k, place::TznDate).dat = date;
  }
}

void StartZoneRecord() {
  for (zone.j = 1; zone.j <= driver.MaxChanges; ++zone.j) {
    if (driver.tmz) {
      TmzEntry(zone.j, place::TmzClear) = poprRec1{MaxDate, 0.0f};
    } else {
      TznEntry(zone.j, place::TznClear) = poprRec{MaxDate, 0};
    }
  }
  zone.i = 1;
  SetDate(1, MinDate);
}

void WriteZoneRecord() {
  if (driver.tmz) {
    uint8_t bytes[arrpopr1Size];
    EncodeRecord(zone.arp1, bytes);
    WriteRecord(driver.fp1, bytes);
  } else {
    uint8_t bytes[arrpoprSize];
    EncodeRecord(zone.arp, bytes);
    WriteRecord(driver.fp, bytes);
  }
  CheckInOutRes(place::ZoneRecordWrite);
  Write("+", place::ZoneMark);
}

// The value that follows a zone header or a date line, from the start of
// the next line; the rest of its line is discarded.
void ReadValue(uint16_t k) {
  if (driver.tmz) {
    long double value = ReadTextReal(driver.f);
    CheckSingle(value, place::TmzStore);
    TmzEntry(k, place::TmzValue).popr = StoreSingle(value);
  } else {
    int32_t value = ReadTextInteger(driver.f);
    CheckRange(value, -128, 127, place::TznRange);
    TznEntry(k, place::TznValue).popr = static_cast<int8_t>(value);
  }
  SkipTextLine(driver.f);
  CheckInOutRes(place::ValueRead);
}

void WriteLimitMessage() {
  EndTextLine(Output);
  CheckInOutRes(place::LimitGap);
  WriteTextString(Output, "Error: Number of Time Changes for Zone is LIMITED to ");
  WriteTextInteger(Output, driver.MaxChanges);
  WriteTextString(Output, "! (Line ");
  WriteTextInteger(Output, static_cast<int32_t>(driver.line));
  WriteTextString(Output, ")");
  EndTextLine(Output);
  CheckInOutRes(place::Limit);
}

}  // namespace

void CompileZones() {
  TextRec& f = driver.f;
  zone.i = 1;
  zone.nn = 0;
  zone.ee = false;
  while (!AtEnd(f, place::ZonesEnd)) {
    // On the first pass a first line that begins with "#" is itself the
    // first zone header.
    if (zone.i > 1 || (!driver.s.StartsWith('#') && !AtEnd(f, place::FirstHeaderEnd))) {
      do {
        ReadLine(f, place::ZoneLine);
        ++driver.line;
      } while (!IsSignificantZoneLine(driver.s) && !AtEnd(f, place::ZoneLineEnd));
    }
    if (driver.s.StartsWith('#') || AtEnd(f, place::ZoneStartEnd)) {
      if (zone.nn > 0) {
        WriteZoneRecord();
        if (AtEnd(f, place::LastZoneEnd)) zone.ee = true;
      }
      // Only whether nn is 0 matters, so it stops at its top instead of
      // wrapping to 0 and losing a zone.
      if (zone.nn < UINT16_MAX) ++zone.nn;
      StartZoneRecord();
    } else {
      SetDate(zone.i, DateStringToDate("dd.mm.yyyy", driver.s));
    }
    ReadValue(zone.i);
    ++driver.line;
    ++zone.i;
    if (zone.i >= driver.MaxChanges) {
      WriteLimitMessage();
      zone.i = driver.MaxChanges;
    }
  }
  if (zone.nn > 0 && !zone.ee) WriteZoneRecord();
}

}  // namespace popr
