/*
 * Converts bytes to spaced upper-case hex and back, the reader taking either letter case.
 */
#include "tools/rig-sim/hex.h"

namespace trovik::rigsim {
namespace {

int nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string toHex(const rig::Bytes& bytes) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  // Three characters per byte is one more than needed, as the first byte has no space before it.
  out.reserve(bytes.size() * 3);
  for (std::uint8_t b : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 0x0F];
  }
  return out;
}

std::optional<rig::Bytes> parseHex(std::string_view text) {
  rig::Bytes out;
  int high = -1;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      if (high >= 0) return std::nullopt;  // a lone digit
      continue;
    }
    const int n = nibble(c);
    if (n < 0) return std::nullopt;
    // The first digit waits in high until its partner comes: B then 1 gives 11 << 4 | 1 = 0xB1.
    if (high < 0) {
      high = n;
    } else {
      out.push_back(static_cast<std::uint8_t>(high << 4 | n));
      high = -1;
    }
  }
  if (high >= 0) return std::nullopt;
  return out;
}

}  // namespace trovik::rigsim
