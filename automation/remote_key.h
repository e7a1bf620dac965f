#pragma once

#include <string>
#include <string_view>

#include "core/random_source.h"

namespace trovik::automation {

// Capitals without I and O, small letters without l, digits 2–9.
inline constexpr std::string_view REMOTE_KEY_ALPHABET =
    "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
inline constexpr std::string_view REMOTE_KEY_PREFIX = "trv_";
inline constexpr std::size_t REMOTE_KEY_SYMBOLS = 32;

// "trv_" and 32 symbols, each the alphabet entry at (random byte mod 57). The slight bias
// toward the first 28 symbols is part of the key format.
std::string generateRemoteKey(RandomSource& random);
// The last 4 characters: all of the key that the backend and the key list show.
std::string remoteKeyHint(std::string_view key);

}  // namespace trovik::automation
