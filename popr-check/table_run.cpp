#include "popr-check/table_run.h"

#include <type_traits>

#include "calendar/pictures.h"
#include "fileio/record_file.h"
#include "fileio/run.h"
#include "records/layouts.h"
#include "translator/places.h"
#include "translator/summer.h"
#include "translator/zones.h"

namespace popr::check {

namespace {

// The state of one reading, zeroed when it starts. Like the driver's, it is
// plain data: the run leaves by a jump.
struct ReadState {
  String name;
  bool summer;
  TableObserver* observer;
  bool opened;
  TextRec table;
  FileRec records;
  String lineText;
  bool tmz;
  uint32_t line;
};
static_assert(std::is_trivially_destructible_v<ReadState>);

ReadState state;

// The driver's steps for the pass, less its console lines, which would go to
// the sink.
void ReadFlow() {
  SetDefaultYear();
  BindTextFile(state.table, state.name);
  OpenTextInput(state.table);
  CheckInOutRes(place::ZonesOpen);
  state.opened = true;
  BindRecordFile(state.records, "/dev/null");
  if (state.summer) {
    CreateRecordFile(state.records, YearRecord::Size);
    CheckInOutRes(place::SummerFileCreate);
    SummerPass pass{state.table, state.records, state.lineText, state.observer};
    CompileSummer(pass);
  } else {
    ZonesPass pass{state.table, state.records, state.lineText,
                   state.tmz,   state.line,    state.observer};
    ReadZonesFormat(pass);
    CreateRecordFile(state.records, state.tmz ? TmzZone::Size : TznZone::Size);
    CheckInOutRes(place::ZoneFileCreate);
    CompileZones(pass);
  }
  CloseRecordFile(state.records);
  CheckInOutRes(place::ZoneFileClose);
}

}  // namespace

const TextRec& TableBeingRead() { return state.table; }

TableRun ReadTable(const String& name, bool summer, TableObserver& observer) {
  state = ReadState{};
  state.name = name;
  state.summer = summer;
  state.observer = &observer;
  const char* const argv[] = {"popr-check", nullptr};
  int exitCode = ExecuteRun(1, argv, ReadFlow, RunConsole::Discarded);
  return TableRun{exitCode, state.opened, state.tmz};
}

}  // namespace popr::check
