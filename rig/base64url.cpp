#include "rig/base64url.h"

#include <algorithm>
#include <array>

namespace trovik::rig {
namespace {

constexpr std::string_view ALPHABET =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

constexpr std::array<std::uint8_t, 256> decodeTable() {
  std::array<std::uint8_t, 256> table{};  // everything outside the alphabet is 0
  for (std::size_t i = 0; i < ALPHABET.size(); ++i)
    table[static_cast<unsigned char>(ALPHABET[i])] = static_cast<std::uint8_t>(i);
  return table;
}
constexpr auto DECODE = decodeTable();

}  // namespace

std::string base64UrlEncode(std::span<const std::uint8_t> bytes) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = std::uint32_t{bytes[i]} << 16;
    if (count > 1) group |= std::uint32_t{bytes[i + 1]} << 8;
    if (count > 2) group |= bytes[i + 2];
    // A group of k bytes needs k + 1 characters.
    for (std::size_t c = 0; c <= count; ++c) text.push_back(ALPHABET[(group >> (18 - 6 * c)) & 63]);
  }
  return text;
}

Bytes base64UrlDecode(std::string_view text) {
  Bytes bytes;
  bytes.reserve(text.size() / 4 * 3 + 2);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const std::size_t count = std::min<std::size_t>(4, text.size() - i);
    std::uint32_t group = 0;
    for (std::size_t c = 0; c < count; ++c)
      group |= std::uint32_t{DECODE[static_cast<unsigned char>(text[i + c])]} << (18 - 6 * c);
    bytes.push_back(static_cast<std::uint8_t>(group >> 16));
    if (count > 2) bytes.push_back(static_cast<std::uint8_t>(group >> 8));
    if (count > 3) bytes.push_back(static_cast<std::uint8_t>(group));
  }
  return bytes;
}

}  // namespace trovik::rig
