// The modes of a file object: what a text or record file is open for.
#pragma once

#include <cstdint>

namespace popr {

inline constexpr uint16_t fmClosed = 0xD7B0;
inline constexpr uint16_t fmInput = 0xD7B1;
inline constexpr uint16_t fmOutput = 0xD7B2;
inline constexpr uint16_t fmInOut = 0xD7B3;

}  // namespace popr
