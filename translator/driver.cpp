#include "translator/driver.h"

#include <type_traits>

#include "calendar/pictures.h"
#include "fileio/console.h"
#include "fileio/record_file.h"
#include "fileio/run.h"
#include "fileio/text_file.h"
#include "records/layouts.h"
#include "text/arguments.h"
#include "text/strings.h"
#include "translator/places.h"
#include "translator/statements.h"
#include "translator/summer.h"
#include "translator/zones.h"

namespace popr {

namespace {

// The state of one run, zeroed when the run starts (ClearRunState, field by
// field).
struct RunState {
  String lineText;        // s: the line last read from either table
  TextRec zonesTable;     // f
  TextRec summerTable;    // f1
  FileRec zoneRecords;    // fp1 (TMZ) or fp (TZN): only one is ever created
  FileRec summerRecords;  // fs: the .som file
  bool tmz;               // tmz: the zones table is in TMZ format
  // line: the line counter of the zones table, for the limit message. Wider
  // than the 16 bits of old so that a long file does not report a wrapped
  // number.
  uint32_t line;
  bool summerPass;  // issommer: a summer table was given and opened
};
// The end path leaves the run by a jump: nothing on it may need destroying.
static_assert(std::is_trivially_destructible_v<RunState>);

RunState run;

// run = RunState{} but for the characters of the two input buffers, which no
// read looks at before it has filled them: zeroing them would write 128 KiB,
// and fault in on the first run the pages a zones table alone never needs.
void ClearRunState() {
  run.lineText = String{};
  ClearTextRec(run.zonesTable);
  ClearTextRec(run.summerTable);
  run.zoneRecords = FileRec{};
  run.summerRecords = FileRec{};
  run.tmz = false;
  run.line = 0;
  run.summerPass = false;
}

void WriteUsage() {
  WriteLine("", place::UsageGap);
  WriteTextString(Output, " Usage: ");
  WriteTextString(Output, JustFilename(ArgumentText(0)));
  WriteTextString(Output, " <Serial_Char> <ZonesCorr_file[.txt]> [SommerCorr_file[.txt]]");
  EndTextLine(Output);
  CheckInOutRes(place::Usage);
}

void RunZonesPass() {
  BindTextFile(run.zonesTable, DefaultExtension(ArgumentText(2), "txt"));
  OpenTextInput(run.zonesTable);
  CheckInOutRes(place::ZonesOpen);
  ZonesPass pass{run.zonesTable, run.zoneRecords, run.lineText, run.tmz, run.line, nullptr};
  ReadZonesFormat(pass);
  WriteLine(run.tmz ? "Zones file format: TMZ" : "Zones file format: TZN", place::Format);

  String serial = ArgumentText(1);
  BindRecordFile(run.zoneRecords, "popr_" + serial + (run.tmz ? ".tmz" : ".tzn"));
  BindRecordFile(run.summerRecords, "popr_" + serial + ".som");
  CreateRecordFile(run.zoneRecords, run.tmz ? TmzZone::Size : TznZone::Size);
  CheckInOutRes(place::ZoneFileCreate);

  Write("Compile Zones: ", place::ZonesHeading);
  CompileZones(pass);
  WriteLine("", place::ZonesDone);
  CloseTextFile(run.zonesTable);
  CheckInOutRes(place::ZonesClose);
  CloseRecordFile(run.zoneRecords);
  CheckInOutRes(place::ZoneFileClose);
}

void RunSummerPass() {
  run.summerPass = true;
  if (ArgumentCount() < 3) {
    run.summerPass = false;
  } else {
    BindTextFile(run.summerTable, DefaultExtension(ArgumentText(3), "txt"));
    OpenTextInput(run.summerTable);
    // The one failure that does not stop the run: no summer file, no pass.
    if (TakeInOutRes() != 0) run.summerPass = false;
  }
  if (!run.summerPass) return;
  Write("Compiling Sommer(DayLight) Time Corrections: ", place::SummerHeading);
  CreateRecordFile(run.summerRecords, YearRecord::Size);
  CheckInOutRes(place::SummerFileCreate);
  SummerPass pass{run.summerTable, run.summerRecords, run.lineText, nullptr};
  CompileSummer(pass);
  CloseTextFile(run.summerTable);
  CheckInOutRes(place::SummerClose);
  CloseRecordFile(run.summerRecords);
  CheckInOutRes(place::SummerFileClose);
}

void MainFlow() {
  ClearRunState();
  SetDefaultYear();
  WriteLine("Local-Greenwich Time Corrections Translator For TALVIK", place::Banner);
  if (ArgumentCount() < 2) {
    WriteUsage();
    ProgramExit(0);
  }
  RunZonesPass();
  RunSummerPass();
  WriteLine("OK!", place::Done);
  ProgramExit(0);
}

}  // namespace

int RunPopr(int argc, const char* const* argv) { return ExecuteRun(argc, argv, MainFlow); }

}  // namespace popr
