// The places of the run's checks. The place of a failure is printed in the
// "Runtime error" message as 0000:PPPP, so each check has its own number,
// fixed here: the same failure prints the same place in every build. Keep
// the numbers when adding places.
#pragma once

#include <cstdint>

namespace popr::place {

enum : uint16_t {
  // Run driver.
  Banner = 0x0010,
  UsageGap = 0x0014,
  Usage = 0x0018,
  ZonesOpen = 0x0020,
  FirstLine = 0x0024,
  Format = 0x0028,
  ZoneFileCreate = 0x002C,
  ZonesHeading = 0x0030,
  ZonesDone = 0x0034,
  ZonesClose = 0x0038,
  ZoneFileClose = 0x003C,
  SummerHeading = 0x0040,
  SummerFileCreate = 0x0044,
  SummerClose = 0x0048,
  SummerFileClose = 0x004C,
  Done = 0x0050,

  // Zone corrections compiler.
  ZonesEnd = 0x0100,
  FirstHeaderEnd = 0x0104,
  ZoneLine = 0x0108,
  ZoneLineEnd = 0x010C,
  ZoneStartEnd = 0x0110,
  LastZoneEnd = 0x0114,
  ZoneRecordWrite = 0x0118,
  ZoneMark = 0x011C,
  TmzClear = 0x0120,
  TznClear = 0x0124,
  TmzDate = 0x0128,
  TznDate = 0x012C,
  TmzValue = 0x0130,
  TmzStore = 0x0134,
  TznValue = 0x0138,
  TznRange = 0x013C,
  ValueRead = 0x0140,
  LimitGap = 0x0144,
  Limit = 0x0148,

  // Summer time compiler.
  OpeningWrite = 0x0200,
  SummerEnd = 0x0204,
  YearLine = 0x0208,
  YearLineEnd = 0x020C,
  SummerRange = 0x0210,
  SummerValue = 0x0214,
  SummerSwitch = 0x0218,
  WinterSwitch = 0x021C,
  YearRecordWrite = 0x0220,
  YearMark = 0x0224,
  ClosingWrite = 0x0228,
  ClosingMark = 0x022C,
};

}  // namespace popr::place
