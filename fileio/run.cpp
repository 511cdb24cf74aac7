#include "fileio/run.h"

#include <csetjmp>
#include <cfenv>
#include <cstdio>
#include <cstdlib>

#include "fileio/console.h"
#include "fileio/reals.h"
#include "fileio/syscalls.h"
#include "fileio/text_file.h"
#include "text/arguments.h"

namespace popr {

int16_t ExitCode = 0;
uint16_t ExitPlace = 0;

namespace {

std::jmp_buf runEnd;
bool runActive = false;
// The caller's floating-point environment, given back when the run ends.
std::fenv_t callerEnvironment;
RunConsole runConsole = RunConsole::Standard;

void CloseStandardFile(TextRec& f) {
  if (f.Mode == fmInput || f.Mode == fmOutput) CloseTextFile(f);
}

// "Runtime error NNN at 0000:PPPP." and a line end, in one write that does
// not pass through Output's buffer.
void WriteErrorMessage(uint16_t place) {
  char message[64];
  int length = std::snprintf(message, sizeof message, "Runtime error %03d at 0000:%04X.\r\n",
                             ExitCode & 0xFF, place);
  const char* next = message;
  while (length > 0) {
    ssize_t written = OsWrite(1, next, static_cast<size_t>(length));
    if (written <= 0) break;
    next += written;
    length -= static_cast<int>(written);
  }
}

[[noreturn]] void EndRun(int16_t code, bool hasPlace, uint16_t place) {
  if (!runActive) {
    std::fputs("popr: the run ended outside ExecuteRun\n", stderr);
    std::abort();
  }
  SetRunEnding(true, code == error::KeyboardBreak);
  ExitCode = code;
  ExitPlace = hasPlace ? place : 0;
  CloseStandardFile(Input);
  CloseStandardFile(Output);
  // The last console write is checked as every other: a run whose text did
  // not all go out has not succeeded. No message, the output is what failed.
  if (code == 0 && BrokenWhileEnding()) {
    ExitCode = error::KeyboardBreak;
  } else if (code == 0 && InOutRes != 0) {
    ExitCode = InOutRes;
  }
  if (hasPlace && runConsole == RunConsole::Standard) WriteErrorMessage(place);
  std::longjmp(runEnd, 1);
}

}  // namespace

bool RunInProgress() { return runActive; }

void CheckInOutRes(uint16_t place) {
  if (InOutRes != 0) ErrorExit(InOutRes, place);
}

int16_t TakeInOutRes() {
  int16_t result = InOutRes;
  InOutRes = 0;
  return result;
}

void CheckRange(int32_t value, int32_t low, int32_t high, uint16_t place) {
  if (value < low || value > high) ErrorExit(error::RangeCheck, place);
}

void CheckSingle(long double value, uint16_t place) {
  if (!FitsSingle(value)) ErrorExit(error::FloatOverflow, place);
}

void ErrorExit(int16_t number, uint16_t place) { EndRun(number, true, place); }

void ProgramExit(int16_t code) { EndRun(code, false, 0); }

int ExecuteRun(int argc, const char* const* argv, void (*flow)(void*), void* state,
               RunConsole console) {
  // The break handler first: a break in the first instant ends the run with
  // 255 like any other, not the process by the signal.
  InstallRunSignals();
  InOutRes = 0;
  ExitCode = 0;
  ExitPlace = 0;
  SetCommandLine(argc, argv);
  BeginRunFiles();
  HoldConversionEnvironment(callerEnvironment);
  runActive = true;
  runConsole = console;
  if (setjmp(runEnd) == 0) {
    BindTextFile(Input, "");
    OpenTextInput(Input);
    BindTextFile(Output, "", ConsoleBufSize);
    if (console == RunConsole::Standard) {
      OpenTextOutput(Output);
    } else {
      OpenTextSink(Output);
    }
    flow(state);
    ProgramExit(0);
  }
  runActive = false;
  CloseRunFiles();
  SetRunEnding(false);
  RestoreRunSignals();
  ReleaseConversionEnvironment(callerEnvironment);
  return ExitCode & 0xFF;
}

}  // namespace popr
