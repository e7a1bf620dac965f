#include "rig/base64url.h"

#include <algorithm>
#include <array>
#include <vector>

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

// Bytes taken by the well-formed UTF-8 sequence at the start of text, or 1 when it does not
// start with one (a stray continuation byte, a bad lead byte, a cut-off or overlong sequence).
std::size_t utf8SequenceLength(std::string_view text) {
  const auto b0 = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  std::uint32_t low = 0;  // the smallest code point the length may carry (no overlong forms)
  if (b0 < 0x80) return 1;
  if ((b0 & 0xe0) == 0xc0)
    length = 2, low = 0x80;
  else if ((b0 & 0xf0) == 0xe0)
    length = 3, low = 0x800;
  else if ((b0 & 0xf8) == 0xf0)
    length = 4, low = 0x10000;
  else
    return 1;
  if (text.size() < length) return 1;
  std::uint32_t cp = b0 & (0x7f >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto b = static_cast<unsigned char>(text[k]);
    if ((b & 0xc0) != 0x80) return 1;
    cp = (cp << 6) | (b & 0x3f);
  }
  const bool surrogate = cp >= 0xd800 && cp <= 0xdfff;
  return cp < low || cp > 0x10ffff || surrogate ? 1 : length;
}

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

namespace {

// The value of each character of the text: a UTF-8 sequence (one code point) is one
// character, as is every byte that does not start or belong to a well-formed sequence.
std::vector<std::uint8_t> characterValues(std::string_view text) {
  std::vector<std::uint8_t> values;
  values.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    values.push_back(DECODE[lead]);
    i += utf8SequenceLength(text.substr(i));
  }
  return values;
}

}  // namespace

Bytes base64UrlDecode(std::string_view text) {
  const std::vector<std::uint8_t> values = characterValues(text);
  Bytes bytes;
  bytes.reserve(values.size() / 4 * 3 + 2);
  for (std::size_t i = 0; i < values.size(); i += 4) {
    const std::size_t count = std::min<std::size_t>(4, values.size() - i);
    std::uint32_t group = 0;
    for (std::size_t c = 0; c < count; ++c) group |= std::uint32_t{values[i + c]} << (18 - 6 * c);
    bytes.push_back(static_cast<std::uint8_t>(group >> 16));
    if (count > 2) bytes.push_back(static_cast<std::uint8_t>(group >> 8));
    if (count > 3) bytes.push_back(static_cast<std::uint8_t>(group));
  }
  return bytes;
}

}  // namespace trovik::rig
