#include "translator/reading.h"

#include <memory>

#include "calendar/pictures.h"
#include "fileio/errors.h"
#include "fileio/run.h"
#include "fileio/syscalls.h"
#include "fileio/text_file.h"
#include "translator/passes.h"

namespace popr {

namespace {

// The state of one reading, zeroed when it starts. Like popr's run state it
// is plain data: the run leaves by a jump.
struct ReadingState {
  const uint8_t* bytes;
  uint64_t size;
  TableKind kind;
  TableObserver* observer;
  TextRec table;
  String lineText;
  RecordKind format;
  uint32_t line;
};

// The pass of popr's run that reads the table, less the opening of the
// file: its bytes are here already.
void ReadingFlow(ReadingState& state) {
  SetDefaultYear();
  ClearTextRec(state.table);
  BindTextFile(state.table, "");
  OpenTextInputOfBytes(state.table, state.bytes, state.size);
  if (state.kind == TableKind::Summer) {
    SummerPass pass{state.table, nullptr, state.lineText, state.observer};
    RunSummerPass(pass, String{});
  } else {
    ZonesPass pass{state.table, nullptr, state.lineText, state.format, state.line, state.observer};
    RunZonesPass(pass, String{});
  }
  // A break that came while the reading made no system call.
  ActOnBreak();
}

}  // namespace

TableReading ReadTable(std::string_view bytes, TableKind kind, TableObserver* observer) {
  // The state holds the table's 64 KiB buffer.
  auto state = std::make_unique<ReadingState>();
  state->bytes = reinterpret_cast<const uint8_t*>(bytes.data());
  state->size = bytes.size();
  state->kind = kind;
  state->observer = observer;
  const char* const argv[] = {"popr", nullptr};
  TableReading reading;
  reading.exitCode = ExecuteRun<ReadingFlow>(1, argv, *state, RunConsole::Discarded);
  // The run acted on a break by ending; the program that asked for the
  // reading is still to act on it.
  if (reading.exitCode == error::KeyboardBreak) NoteKeyboardBreak();
  reading.format = state->format;
  reading.stop = TextOffset(state->table);
  return reading;
}

}  // namespace popr
