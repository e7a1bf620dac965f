#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/result.h"

// Minisign signatures, checked with libsodium (Ed25519). Both forms minisign writes are
// accepted: the legacy one ("Ed", the file itself is signed) and the pre-hashed one ("ED",
// its BLAKE2b-512 hash is signed). The trusted comment's own signature is checked too.
namespace trovik::host::update {

struct MinisignKey {
  std::array<std::uint8_t, 8> keyId{};
  std::array<std::uint8_t, 32> publicKey{};
};

struct MinisignSignature {
  bool prehashed = false;
  std::array<std::uint8_t, 8> keyId{};
  std::array<std::uint8_t, 64> signature{};
  std::string trustedComment;
  std::array<std::uint8_t, 64> globalSignature{};
};

// A public key as minisign's .pub file, that file encoded in base64 as one text, or its
// bare key line.
Result<MinisignKey> parseMinisignKey(std::string_view text);

// A signature as minisign's .minisig file or that file encoded in base64 as one text.
Result<MinisignSignature> parseMinisignSignature(std::string_view text);

// Succeeds only when `data` was signed by `key` and the trusted comment is intact.
Result<void> verifyMinisign(const MinisignKey& key, const MinisignSignature& signature,
                            std::span<const std::uint8_t> data);

}  // namespace trovik::host::update
