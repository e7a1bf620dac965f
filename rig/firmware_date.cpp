/*
 * Takes the text between the first and second hyphen, or up to the end without a second, and turns
 * its first six characters into a number: "1-261202-b" gives 261202, "1-2612" none.
 */
#include "rig/firmware_date.h"

namespace trovik::rig {

std::optional<int> firmwareDate(std::optional<std::string_view> firmwareText) {
  if (!firmwareText) return std::nullopt;
  const std::string_view text = *firmwareText;
  const auto firstHyphen = text.find('-');
  if (firstHyphen == std::string_view::npos) return std::nullopt;
  std::string_view second = text.substr(firstHyphen + 1);
  second = second.substr(0, second.find('-'));
  if (second.size() < 6) return std::nullopt;
  int date = 0;
  for (char c : second.substr(0, 6)) {
    if (c < '0' || c > '9') return std::nullopt;
    date = date * 10 + (c - '0');
  }
  return date;
}

}  // namespace trovik::rig
