/*
 * Encodes text byte by byte, so a multi-byte UTF-8 character becomes several escapes: "é" (bytes
 * C3 A9) gives "%C3%A9". The percent sign is escaped too, so text encoded twice changes twice.
 */
#include "community/url_encoding.h"

namespace trovik::community {

namespace {
bool keptAsIs(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '-':
    case '.':
    case '_':
    case '~':
    case ',':
    case '(':
    case ')':
    case ':':
    case '*':
      return true;
    default:
      return false;
  }
}
}  // namespace

std::string percentEncode(std::string_view text) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    // Where char is signed, bytes from 0x80 up would be negative and index outside HEX without
    // this cast.
    const auto c = static_cast<unsigned char>(ch);
    if (keptAsIs(c)) {
      out += ch;
    } else {
      out += '%';
      out += HEX[c >> 4];
      out += HEX[c & 0x0F];
    }
  }
  return out;
}

}  // namespace trovik::community
