/*
 * Installs the program's signal handling when a guard is made and restores it when the guard ends.
 */
#include "cli/signals.h"

#include "fileio/syscalls.h"

namespace popr::cli {

BreakHandling::BreakHandling() { InstallProgramSignals(); }

BreakHandling::~BreakHandling() { RestoreProgramSignals(); }

}  // namespace popr::cli
