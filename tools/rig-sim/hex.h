#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "rig/rig_types.h"

namespace trovik::rigsim {

// "B1 09 07": upper-case two-digit bytes separated by single spaces.
std::string toHex(const rig::Bytes& bytes);
// Reads bytes written as hex pairs, with or without spaces between them ("B1 09", "b109").
std::optional<rig::Bytes> parseHex(std::string_view text);

}  // namespace trovik::rigsim
