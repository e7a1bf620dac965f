#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "rig/rig_types.h"

namespace trovik::rig {

// The URL-safe base64 alphabet (A–Z, a–z, 0–9, "-", "_"), written without padding: n bytes
// become 4 × floor(n / 3) characters, plus 2 when n mod 3 is 1 and 3 when it is 2.
std::string base64UrlEncode(std::span<const std::uint8_t> bytes);

// Lenient reverse, for pasted text: any character outside the alphabet (padding included)
// counts as the value 0. Characters are code points of the UTF-8 text (a byte that is not
// part of a well-formed sequence is one character). Each group of up to four characters
// gives its first byte always, its second when it has a third character and its third when
// it has a fourth.
Bytes base64UrlDecode(std::string_view text);

}  // namespace trovik::rig
