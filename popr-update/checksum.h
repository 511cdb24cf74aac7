// The checksums that say a file is the one a generation's manifest names:
// SHA-256, from OpenSSL's libcrypto, as 64 lower-case hexadecimal digits.
#pragma once

#include <string>
#include <string_view>

namespace popr::update {

std::string Sha256(std::string_view bytes);

}  // namespace popr::update
