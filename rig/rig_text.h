#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace trovik::rig {

// Text the rig sends (firmware revision, serial number): decoded as UTF-8 with U+FFFD for
// each invalid sequence, every code point of general category Other (control, format,
// unassigned, private use, surrogate) removed, and white space trimmed at both ends.
std::string cleanRigText(std::span<const std::uint8_t> bytes);

// The firmware revision text; none when nothing is left after cleaning.
std::optional<std::string> firmwareText(std::span<const std::uint8_t> bytes);

}  // namespace trovik::rig
