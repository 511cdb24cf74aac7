/*
 * Runs the two passes over tables that are already open: console lines first, then the record file
 * if there is one, the compiling, and the closing of both files. Each create and close is followed
 * by CheckInOutRes with a place of its own, before the next step can hide which one failed.
 */
#include "translator/passes.h"

#include "fileio/console.h"
#include "fileio/run.h"
#include "records/layouts.h"
#include "translator/places.h"
#include "translator/statements.h"

namespace popr {

void RunZonesPass(ZonesPass& pass, const String& serial) {
  // Must come first: the format picks the record file's extension and record size below.
  ReadZonesFormat(pass);
  bool tmz = pass.format == RecordKind::Tmz;
  WriteLine(tmz ? "Zones file format: TMZ" : "Zones file format: TZN", place::Format);
  if (pass.records != nullptr) {
    BindRecordFile(*pass.records, "popr_" + serial + (tmz ? ".tmz" : ".tzn"));
    CreateRecordFile(*pass.records, tmz ? TmzZone::Size : TznZone::Size);
    CheckInOutRes(place::ZoneFileCreate);
  }
  Write("Compile Zones: ", place::ZonesHeading);
  CompileZones(pass);
  // Ends the console line here; CompileSummer writes its own line end, so the summer pass has no
  // such call.
  WriteLine("", place::ZonesDone);
  CloseTextFile(pass.table);
  CheckInOutRes(place::ZonesClose);
  if (pass.records != nullptr) {
    CloseRecordFile(*pass.records);
    CheckInOutRes(place::ZoneFileClose);
  }
}

void RunSummerPass(SummerPass& pass, const String& serial) {
  Write("Compiling Sommer(DayLight) Time Corrections: ", place::SummerHeading);
  if (pass.records != nullptr) {
    BindRecordFile(*pass.records, "popr_" + serial + ".som");
    CreateRecordFile(*pass.records, YearRecord::Size);
    CheckInOutRes(place::SummerFileCreate);
  }
  CompileSummer(pass);
  CloseTextFile(pass.table);
  CheckInOutRes(place::SummerClose);
  if (pass.records != nullptr) {
    CloseRecordFile(*pass.records);
    CheckInOutRes(place::SummerFileClose);
  }
}

}  // namespace popr
