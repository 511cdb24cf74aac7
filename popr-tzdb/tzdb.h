// popr-tzdb: writes popr's zones and summer tables from the system's time
// zone database.
#pragma once

namespace popr::tzdb {

// One run on a command line (argv[0] the program, then the command and its
// arguments). The table goes to the standard output only when the whole of
// it could be made, messages to the standard error as "popr-tzdb: ...";
// returns the exit status: 0, 1 for a zone that is unknown or that the
// table cannot hold, 2 for a usage mistake or an unreadable database.
int RunTzdb(int argc, const char* const* argv);

}  // namespace popr::tzdb
