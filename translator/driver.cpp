#include "translator/driver.h"

#include "calendar/pictures.h"
#include "fileio/console.h"
#include "fileio/record_file.h"
#include "fileio/run.h"
#include "fileio/text_file.h"
#include "records/layouts.h"
#include "text/arguments.h"
#include "text/strings.h"
#include "translator/places.h"
#include "translator/passes.h"
#include "translator/statements.h"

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
  RecordKind format;      // tmz: Tmz when the zones table is in TMZ format
  // line: the line counter of the zones table, for the limit message. Wider
  // than the 16 bits of old so that a long file does not report a wrapped
  // number.
  uint32_t line;
  bool summerPass;  // issommer: a summer table was given and opened
};

// run = RunState{} but for the characters of the two input buffers, which no
// read looks at before it has filled them: zeroing them would write 128 KiB,
// and fault in on the first run the pages a zones table alone never needs.
void ClearRunState(RunState& run) {
  run.lineText = String{};
  ClearTextRec(run.zonesTable);
  ClearTextRec(run.summerTable);
  run.zoneRecords = FileRec{};
  run.summerRecords = FileRec{};
  run.format = RecordKind::Tzn;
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

void ZonesPassOfRun(RunState& run) {
  BindTextFile(run.zonesTable, DefaultExtension(ArgumentText(2), "txt"));
  OpenTextInput(run.zonesTable);
  CheckInOutRes(place::ZonesOpen);
  ZonesPass pass{run.zonesTable, &run.zoneRecords, run.lineText, run.format, run.line, nullptr};
  RunZonesPass(pass, ArgumentText(1));
}

void SummerPassOfRun(RunState& run) {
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
  SummerPass pass{run.summerTable, &run.summerRecords, run.lineText, nullptr};
  RunSummerPass(pass, ArgumentText(1));
}

void MainFlow(RunState& run) {
  ClearRunState(run);
  SetDefaultYear();
  WriteLine("Local-Greenwich Time Corrections Translator For TALVIK", place::Banner);
  if (ArgumentCount() < 2) {
    WriteUsage();
    ProgramExit(0);
  }
  ZonesPassOfRun(run);
  SummerPassOfRun(run);
  WriteLine("OK!", place::Done);
  ProgramExit(0);
}

}  // namespace

int RunPopr(int argc, const char* const* argv) { return RunPopr(argc, argv, RunConsole::Standard); }

int RunPopr(int argc, const char* const* argv, RunConsole console) {
  RunState run;
  return ExecuteRun<MainFlow>(argc, argv, run, console);
}

RunFile FileOfPlace(uint16_t at) {
  switch (at) {
    case place::Banner:
    case place::UsageGap:
    case place::Usage:
    case place::Format:
    case place::ZonesHeading:
    case place::ZonesDone:
    case place::SummerHeading:
    case place::Done:
    case place::ZoneMark:
    case place::LimitGap:
    case place::Limit:
    case place::YearMark:
    case place::ClosingMark:
      return RunFile::None;
    case place::ZoneFileCreate:
    case place::ZoneRecordWrite:
    case place::ZoneFileClose:
      return RunFile::ZoneRecords;
    case place::SummerFileCreate:
    case place::OpeningWrite:
    case place::YearRecordWrite:
    case place::ClosingWrite:
    case place::SummerFileClose:
      return RunFile::SummerRecords;
    case place::ZonesOpen:
    case place::FirstLine:
    case place::ZonesClose:
      return RunFile::ZonesTable;
    case place::SummerClose:
      return RunFile::SummerTable;
    default:
      break;
  }
  // Every other check of a compiler is on what it read from its table.
  if (at >= place::ZonesEnd && at < place::OpeningWrite) return RunFile::ZonesTable;
  if (at >= place::OpeningWrite) return RunFile::SummerTable;
  return RunFile::None;
}

}  // namespace popr
