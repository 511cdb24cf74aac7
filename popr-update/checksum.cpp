/*
 * Hashes the bytes in one libcrypto call and spells the digest out as hexadecimal text, throwing
 * when the call fails.
 */
#include "popr-update/checksum.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace popr::update {

std::string Sha256(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("libcrypto cannot make a SHA-256 checksum");
  }
  static constexpr char Hex[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * length);
  for (unsigned int k = 0; k < length; ++k) {
    // The high half goes first: 0xA7 gives "a7".
    text += Hex[digest[k] >> 4];
    text += Hex[digest[k] & 15];
  }
  return text;
}

}  // namespace popr::update
