// The summer time compiler: every year block of the summer file (a year line,
// its value, a summer and a winter switch line) becomes one year record,
// between an opening and a closing sentinel.

#include "calendar/pictures.h"
#include "fileio/console.h"
#include "fileio/record_file.h"
#include "fileio/run.h"
#include "text/strings.h"
#include "translator/compilers.h"
#include "translator/places.h"
#include "translator/state.h"
#include "translator/statements.h"

namespace popr {

namespace {

// Between blocks only empty and comment lines are skipped: a single
// significant character makes a year line.
bool IsYearLine(const String& line) { return Trim(line).len >= 1 && !line.StartsWith(';'); }

void WriteSummerRecord(uint16_t place) {
  uint8_t bytes[somRecSize];
  EncodeRecord(summer.sr, bytes);
  WriteRecord(driver.fs, bytes);
  CheckInOutRes(place);
}

// A switch line in fixed columns: the date in 1 to 10, one separator
// character, the time in 12 to 16, and the optional keyword after them.
void ReadSwitchLine(DateTimeRec& when, uint8_t& lastSunday, uint16_t place) {
  TextRec& f1 = driver.f1;
  ReadTextField(f1, summer.dtstr);
  summer.prob = ReadTextChar(f1);
  ReadTextField(f1, summer.tmstr);
  ReadTextField(f1, summer.lastsun);
  SkipTextLine(f1);
  CheckInOutRes(place);
  when.D = DateStringToDate("dd.mm.yyyy", summer.dtstr);
  when.T = TimeStringToTime("hh:mm", summer.tmstr);
  lastSunday = StUpcase(Trim(summer.lastsun)) == "LASTSUNDAY" ? 1 : 0;
}

void CompileYearBlock() {
  somRec& sr = summer.sr;
  sr.year = DateStringToDate("dd.mm.yyyy", "01.01." + Trim(driver.s));
  int32_t value = ReadTextInteger(driver.f1);
  CheckRange(value, -128, 127, place::SummerRange);
  sr.value = static_cast<int8_t>(value);
  SkipTextLine(driver.f1);
  CheckInOutRes(place::SummerValue);
  ReadSwitchLine(sr.dtts, sr.keys, place::SummerSwitch);
  ReadSwitchLine(sr.dttw, sr.keyw, place::WinterSwitch);
  WriteSummerRecord(place::YearRecordWrite);
  Write("+", place::YearMark);
}

}  // namespace

void CompileSummer() {
  TextRec& f1 = driver.f1;
  summer.sr = OpeningSentinel();
  WriteSummerRecord(place::OpeningWrite);
  while (!AtEnd(f1, place::SummerEnd)) {
    do {
      ReadLine(f1, place::YearLine);
    } while (!IsYearLine(driver.s) && !AtEnd(f1, place::YearLineEnd));
    if (!IsYearLine(driver.s)) break;
    CompileYearBlock();
  }
  summer.sr = ClosingSentinel();
  WriteSummerRecord(place::ClosingWrite);
  WriteLine("+", place::ClosingMark);
}

}  // namespace popr
