// The two compilers the driver hands over to.
#pragma once

namespace popr {

// Compiles the rest of the zones file driver.f (its first line in driver.s)
// into zone records, one "+" per record, leaving the console line open.
void CompileZones();

// Compiles the summer file driver.f1 into driver.fs between the two
// sentinels, one "+" per year record, then "+" and a line end.
void CompileSummer();

}  // namespace popr
