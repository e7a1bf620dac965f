/*
 * Hashes the text with libsodium and spells each digest byte as two hex digits, high half first.
 */
#include "community/sha256.h"

#include <sodium.h>

#include <array>

namespace trovik::community {

std::string sha256Hex(std::string_view text) {
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(text.data()),
                     text.size());
  static constexpr char HEX[] = "0123456789abcdef";
  std::string out;
  out.reserve(digest.size() * 2);
  for (unsigned char b : digest) {
    // Byte 0xa3 gives "a", then "3"; being unsigned, b >> 4 stays within 0 to 15.
    out += HEX[b >> 4];
    out += HEX[b & 0x0f];
  }
  return out;
}

}  // namespace trovik::community
