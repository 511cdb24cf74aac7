// Run-time checks and the single end path of a run. Every input/output
// statement is followed by CheckInOutRes; a failure ends the run at once with
// "Runtime error NNN at 0000:PPPP." on the standard output and the number as
// exit code. A place PPPP is a fixed number that identifies the check site.
//
// A run is called in-process: ExecuteRun returns its exit code and the
// process goes on. The end path unwinds back to ExecuteRun; nothing the run
// holds needs destroying, since all its state is plain data.
#pragma once

#include <cstdint>
#include <type_traits>

#include "fileio/errors.h"

namespace popr {

// The exit code of the run; its low 8 bits are what the process exits with.
extern int16_t ExitCode;
// The place of the check that ended the last run, 0 when none did (the run
// was done, or ended by ProgramExit): what a caller that discards the
// console learns of where the run stopped.
extern uint16_t ExitPlace;

// Whether a run is under way, between ExecuteRun's start and its end path.
bool RunInProgress();

// Ends the run with InOutRes when it is not 0.
void CheckInOutRes(uint16_t place);
// Returns InOutRes and clears it: the one place where a failure does not
// stop the run.
int16_t TakeInOutRes();
// Ends the run with 201 when value lies outside low..high.
void CheckRange(int32_t value, int32_t low, int32_t high, uint16_t place);
// Ends the run with 205 when value is too large to be stored in single
// precision (the floating-point overflow of the store).
void CheckSingle(long double value, uint16_t place);

// End path: closes Input and Output (writing out waiting console text), then
// for ErrorExit writes the message. A ProgramExit(0) whose last console write
// fails ends with that write's number instead (no message), or with 255 when
// a break interrupted it. Neither returns to its caller.
[[noreturn]] void ErrorExit(int16_t number, uint16_t place);
[[noreturn]] void ProgramExit(int16_t code);

// Where a run's console text goes. popr's runs write it to the standard
// output. A run made only to watch what the compilers read (a companion's
// reading of a table) discards it: Output takes the text and writes nothing,
// and the "Runtime error" message is not written, so the run prints nothing
// at all and makes no system call for its console.
enum class RunConsole { Standard, Discarded };

// One whole run: the command line recorded, InOutRes and ExitCode zeroed,
// Input and Output opened, then flow(state), which ends through the end path
// (ProgramExit(0) when it returns). Gives back the exit code, 0 to 255.
int ExecuteRun(int argc, const char* const* argv, void (*flow)(void*), void* state,
               RunConsole console = RunConsole::Standard);

// The same with the flow's own state, which the caller owns and the flow
// fills: ExecuteRun<MainFlow>(argc, argv, state). The end path may leave it
// half-changed, so it holds plain data, as everything the run touches does.
template <auto Flow, typename State>
int ExecuteRun(int argc, const char* const* argv, State& state,
               RunConsole console = RunConsole::Standard) {
  static_assert(std::is_trivially_destructible_v<State>,
                "a run's state is plain data: the end path leaves the run by a jump");
  return ExecuteRun(
      argc, argv, [](void* s) { Flow(*static_cast<State*>(s)); }, &state, console);
}

}  // namespace popr
