#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace trovik::rig {

// A value put into a frame byte keeps its low eight bits.
constexpr std::uint8_t lowByte(int v) {
  return static_cast<std::uint8_t>(v & 0xFF);
}
constexpr std::uint8_t highByte(int v) {
  return static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

// Unsigned big-endian words of a received frame; the caller has checked the length.
inline int readWord(std::span<const std::uint8_t> bytes, std::size_t at) {
  return (bytes[at] << 8) | bytes[at + 1];
}
inline std::uint32_t readLong(std::span<const std::uint8_t> bytes, std::size_t at) {
  return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
         (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
}

}  // namespace trovik::rig
