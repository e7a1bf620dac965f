/*
 * Turns raw bytes into tidy UTF-8 in three steps: decode to code points while dropping unwanted
 * ones, trim white space at both ends, encode what is left. Filtering comes before trimming, so a
 * space hidden behind a control character at either end is trimmed too.
 */
#include "rig/rig_text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <vector>

namespace trovik::rig {
namespace {

bool isOther(UChar32 c) {
  return (U_GET_GC_MASK(c) & U_GC_C_MASK) != 0;
}

std::vector<UChar32> decodeWithoutOther(std::span<const std::uint8_t> bytes) {
  std::vector<UChar32> out;
  const auto length = static_cast<std::int32_t>(bytes.size());
  std::int32_t i = 0;
  while (i < length) {
    UChar32 c = 0;
    // Moves i past the sequence it read. U+FFFD is a symbol, not category Other, so the marks of
    // invalid input pass the filter.
    U8_NEXT_OR_FFFD(bytes.data(), i, length, c);
    if (!isOther(c)) out.push_back(c);
  }
  return out;
}

std::string encode(std::span<const UChar32> codePoints) {
  std::string out;
  for (UChar32 c : codePoints) {
    std::uint8_t buffer[U8_MAX_LENGTH];
    std::int32_t n = 0;
    U8_APPEND_UNSAFE(buffer, n, c);
    out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
  }
  return out;
}

}  // namespace

std::string cleanRigText(std::span<const std::uint8_t> bytes) {
  const std::vector<UChar32> codePoints = decodeWithoutOther(bytes);
  const auto isSpace = [](UChar32 c) { return u_isUWhiteSpace(c) != 0; };
  const auto first = std::find_if_not(codePoints.begin(), codePoints.end(), isSpace);
  // For text that is all white space this is begin() while first is end(), hence the >= test
  // below.
  const auto last = std::find_if_not(codePoints.rbegin(), codePoints.rend(), isSpace).base();
  if (first >= last) return {};
  return encode(std::span<const UChar32>(first, last));
}

std::optional<std::string> firmwareText(std::span<const std::uint8_t> bytes) {
  std::string text = cleanRigText(bytes);
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace trovik::rig
