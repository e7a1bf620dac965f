#pragma once

#include <optional>
#include <string_view>

namespace trovik::rig {

// Firmware dates (YYMMDD read as one number) from which features exist.
constexpr int QUICK_ADJUST_FIRMWARE = 261202;
constexpr int HALLOWEEN_FIRMWARE = 260929;

// The date in a firmware revision text: the second hyphen-separated field, when it begins
// with six decimal digits ("x-261202y" gives 261202). None without text or such a field.
std::optional<int> firmwareDate(std::optional<std::string_view> firmwareText);

// Quick adjust, the °C display unit and the offset bytes exist from QUICK_ADJUST_FIRMWARE on.
constexpr bool hasQuickAdjust(std::optional<int> date) {
  return date.has_value() && *date >= QUICK_ADJUST_FIRMWARE;
}

}  // namespace trovik::rig
