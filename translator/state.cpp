/*
 * Resets the run's shared state by assigning value-initialised structs over it.
 */
#include "translator/state.h"

namespace popr {

DriverState driver;
ZoneState zone;
SummerState summer;

void ResetState() {
  driver = DriverState{};
  zone = ZoneState{};
  summer = SummerState{};
}

}  // namespace popr
