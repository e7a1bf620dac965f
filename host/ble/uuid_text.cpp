/*
 * Turns UUID text into one lower-case hyphenated form in stages: outer white space goes first,
 * then one wrapper (the urn prefix or a pair of braces), and the length left over picks the
 * reader. 36 characters are read group by group, 32 as plain digits that get their hyphens
 * afterwards. Both readers use the same digit check, and the wrapper's length travels along so
 * that errors can name a position in the trimmed text.
 */
#include "host/ble/uuid_text.h"

#include <array>
#include <cctype>

namespace trovik::ble {
namespace {

constexpr std::array<std::size_t, 5> GROUPS{8, 4, 4, 4, 12};

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::string quoteChar(char c) {
  return std::string("'") + c + "'";
}

// Positions in the error count from 1 and include the wrapper: the first digit after "{" has
// offset 1 and index 0, so it is reported at 2.
Result<std::string> hexDigits(std::string_view s, std::size_t offset) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(s[i])))
      return fail(
          "invalid character: expected an optional prefix of `urn:uuid:` followed by "
          "[0-9a-fA-F-], found " +
          quoteChar(s[i]) + " at " + std::to_string(offset + i + 1));
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
  }
  return out;
}

Result<std::string> hyphenated(std::string_view s, std::size_t offset) {
  std::string out;
  std::size_t at = 0;
  for (std::size_t g = 0; g < GROUPS.size(); ++g) {
    // The last group takes the rest of the text, so a surplus hyphen ends up inside it and is
    // rejected as a digit.
    const std::size_t end = g + 1 < GROUPS.size() ? s.find('-', at) : s.size();
    const std::size_t len = (end == std::string_view::npos ? s.size() : end) - at;
    if (len != GROUPS[g])
      return fail("invalid group length in group " + std::to_string(g) + ": expected " +
                  std::to_string(GROUPS[g]) + ", found " + std::to_string(len));
    auto digits = hexDigits(s.substr(at, len), offset + at);
    if (!digits) return digits;
    out += (g ? "-" : "") + *digits;
    at += len + 1;
  }
  return out;
}

}  // namespace

Result<std::string> parseUuid(std::string_view text) {
  std::string_view s = trim(text);
  std::size_t offset = 0;
  // The prefix is matched in lower case only, and braces inside it are not removed.
  if (s.substr(0, 9) == "urn:uuid:") {
    s.remove_prefix(9);
    offset = 9;
  } else if (s.size() >= 2 && s.front() == '{' && s.back() == '}') {
    s = s.substr(1, s.size() - 2);
    offset = 1;
  }
  if (s.size() == 36) return hyphenated(s, offset);
  if (s.size() == 32) {
    auto digits = hexDigits(s, offset);
    if (!digits) return digits;
    const std::string& d = *digits;
    return d.substr(0, 8) + "-" + d.substr(8, 4) + "-" + d.substr(12, 4) + "-" + d.substr(16, 4) +
           "-" + d.substr(20);
  }
  return fail("invalid length: expected length 32 for simple format, found " +
              std::to_string(s.size()));
}

}  // namespace trovik::ble
