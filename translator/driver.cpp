#include "translator/driver.h"

#include "calendar/pictures.h"
#include "fileio/console.h"
#include "fileio/record_file.h"
#include "fileio/run.h"
#include "fileio/text_file.h"
#include "text/arguments.h"
#include "text/strings.h"
#include "translator/compilers.h"
#include "translator/places.h"
#include "translator/state.h"
#include "translator/statements.h"

namespace popr {

namespace {

void WriteUsage() {
  WriteLine("", place::UsageGap);
  WriteTextString(Output, " Usage: ");
  WriteTextString(Output, JustFilename(ArgumentText(0)));
  WriteTextString(Output, " <Serial_Char> <ZonesCorr_file[.txt]> [SommerCorr_file[.txt]]");
  EndTextLine(Output);
  CheckInOutRes(place::Usage);
}

FileRec& ZoneRecordFile() { return driver.tmz ? driver.fp1 : driver.fp; }

void ZonesPass() {
  BindTextFile(driver.f, DefaultExtension(ArgumentText(2), "txt"));
  OpenTextInput(driver.f);
  CheckInOutRes(place::ZonesOpen);
  driver.line = 1;
  ReadLine(driver.f, place::FirstLine);
  driver.line = 2;
  driver.tmz = Trim(StUpcase(driver.s)) == "TMZ";
  WriteLine(driver.tmz ? "Zones file format: TMZ" : "Zones file format: TZN", place::Format);
  driver.MaxChanges = driver.tmz ? 20 : 10;

  String serial = ArgumentText(1);
  BindRecordFile(ZoneRecordFile(), "popr_" + serial + (driver.tmz ? ".tmz" : ".tzn"));
  BindRecordFile(driver.fs, "popr_" + serial + ".som");
  CreateRecordFile(ZoneRecordFile(), driver.tmz ? arrpopr1Size : arrpoprSize);
  CheckInOutRes(place::ZoneFileCreate);

  Write("Compile Zones: ", place::ZonesHeading);
  CompileZones();
  WriteLine("", place::ZonesDone);
  CloseTextFile(driver.f);
  CheckInOutRes(place::ZonesClose);
  CloseRecordFile(ZoneRecordFile());
  CheckInOutRes(place::ZoneFileClose);
}

void SummerPass() {
  driver.issommer = true;
  if (ArgumentCount() < 3) {
    driver.issommer = false;
  } else {
    BindTextFile(driver.f1, DefaultExtension(ArgumentText(3), "txt"));
    OpenTextInput(driver.f1);
    // The one failure that does not stop the run: no summer file, no pass.
    if (TakeInOutRes() != 0) driver.issommer = false;
  }
  if (!driver.issommer) return;
  Write("Compiling Sommer(DayLight) Time Corrections: ", place::SummerHeading);
  CreateRecordFile(driver.fs, somRecSize);
  CheckInOutRes(place::SummerFileCreate);
  CompileSummer();
  CloseTextFile(driver.f1);
  CheckInOutRes(place::SummerClose);
  CloseRecordFile(driver.fs);
  CheckInOutRes(place::SummerFileClose);
}

void MainFlow() {
  ResetState();
  SetDefaultYear();
  WriteLine("Local-Greenwich Time Corrections Translator For TALVIK", place::Banner);
  if (ArgumentCount() < 2) {
    WriteUsage();
    ProgramExit(0);
  }
  ZonesPass();
  SummerPass();
  WriteLine("OK!", place::Done);
  ProgramExit(0);
}

}  // namespace

int RunPopr(int argc, const char* const* argv) { return ExecuteRun(argc, argv, MainFlow); }

}  // namespace popr
