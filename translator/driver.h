// The translator's run: banner, arguments, the zones pass and the optional
// summer pass, "OK!".
#pragma once

#include <cstdint>

#include "fileio/run.h"

namespace popr {

// One whole run on a command line (argv[0] the program, then the serial, the
// zones file and the optional summer file). Returns the exit code: 0, or the
// number of the error that ended the run, 255 after a keyboard break. Every
// console and file byte is written as the program writes it.
int RunPopr(int argc, const char* const* argv);
// The same with the console's text going where console says: a companion
// that compiles a set in-process discards it, and learns from ExitPlace,
// through FileOfPlace, which file a failure was on.
int RunPopr(int argc, const char* const* argv, RunConsole console);

// The files of a run.
enum class RunFile : uint8_t { None, ZonesTable, ZoneRecords, SummerTable, SummerRecords };

// The file that the check at place is about; None for the console's.
RunFile FileOfPlace(uint16_t place);

}  // namespace popr
