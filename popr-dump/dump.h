// popr-dump: reads popr's record files back, as a listing, as JSON Lines or
// as the tables that popr compiles back into the same bytes.
#pragma once

namespace popr {

// One whole run on a command line (argv[0] the program). Writes to the
// standard output and standard error and returns the exit status: 0 when all
// went well, 1 when a file could not be read or holds records that popr
// cannot have made, 2 for a usage mistake. Never ends the process.
int RunDump(int argc, const char* const* argv);

}  // namespace popr
