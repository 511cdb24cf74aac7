// The translator's run: banner, arguments, the zones pass and the optional
// summer pass, "OK!".
#pragma once

namespace popr {

// One whole run on a command line (argv[0] the program, then the serial, the
// zones file and the optional summer file). Returns the exit code: 0, or the
// number of the error that ended the run, 255 after a keyboard break. Every
// console and file byte is written as the program writes it.
int RunPopr(int argc, const char* const* argv);

}  // namespace popr
