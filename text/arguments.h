// Command-line arguments. The command tail is the program's arguments joined
// with single blanks; an argument is a maximal run of tail characters above
// code 0x20, with no quoting and no escaping. Argument 0 is the path of the
// running program.
#pragma once

#include <cstdint>

#include "text/short_string.h"

namespace popr {

// Records the command line once, at the start of a run. argv must stay valid
// until the next call.
void SetCommandLine(int argc, const char* const* argv);

int16_t ArgumentCount();

// Argument n (n >= 1), the program path (n = 0), or the empty string. An
// argument of more than 255 characters keeps its first 255 and is marked cut.
String ArgumentText(int16_t n);

}  // namespace popr
