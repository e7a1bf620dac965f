#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/random_source.h"

namespace trovik::community {

// The digits 2–9 and the capitals without I, L and O: nothing that reads as another symbol.
inline constexpr std::string_view RECOVERY_ALPHABET = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
inline constexpr std::size_t RECOVERY_CODE_LENGTH = 20;
// Prefixed to the compact code before hashing it into the pseudo e-mail address. Fixed for
// every build: existing accounts are only found again with the same salt.
inline constexpr std::string_view PSEUDO_MAIL_SALT = "tamble-gorsek-wimps-v2:";

// A new code in grouped form ("XXXXX-XXXXX-XXXXX-XXXXX"), every symbol equally likely.
std::string generateRecoveryCode(RandomSource& random);
// Typed input as a grouped, possibly partial code: upper case, symbols outside the alphabet
// dropped (0, 1, I, L and O too, they are not mapped), the first 20 kept.
std::string normalizeRecoveryCode(std::string_view text);
bool isValidRecoveryCode(std::string_view text);
// Hyphens removed, upper case: the account's password.
std::string compactRecoveryCode(std::string_view code);
// "u" + the first 31 hex digits of SHA-256(salt + compact code) + "@" + domain.
std::string pseudoEmailFor(std::string_view code, std::string_view domain);

}  // namespace trovik::community
