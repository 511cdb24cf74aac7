// The numeric rule by which integer tokens of the text files and the fields
// of date and time pictures are read: an optional "+" or "-", then either
// decimal digits or "$" and hexadecimal digits, and nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace popr {

// Converts the whole text. Fails (false, value 0) on an empty text, a sign or
// "$" without digits, any other character, a decimal value outside the signed
// 32-bit range, or more than 32 significant hexadecimal bits. A hexadecimal
// number is read as a 32-bit two's-complement pattern, then negated for "-".
bool ParseInteger(const uint8_t* text, size_t count, int32_t& value);

inline bool ParseInteger(std::string_view text, int32_t& value) {
  return ParseInteger(reinterpret_cast<const uint8_t*>(text.data()), text.size(), value);
}

}  // namespace popr
