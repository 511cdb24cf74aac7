#include "fileio/reals.h"

namespace popr {

// TODO(input): placeholder bodies until the real rule lands.
bool ParseReal(const uint8_t*, size_t, long double& value) {
  value = 0;
  return false;
}
float StoreSingle(long double value, uint16_t) { return static_cast<float>(value); }

}  // namespace popr
