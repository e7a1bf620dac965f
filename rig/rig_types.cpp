/*
 * Maps device types and heat-mode codes to their text and index forms. heatModeName looks its code
 * up through heatModeIndex, so a code has a name exactly when it has an index.
 */
#include "rig/rig_types.h"

namespace trovik::rig {

std::string_view deviceTypeId(DeviceType type) {
  return type == DeviceType::SwitchGo ? "switchgo" : "switch2";
}

std::optional<DeviceType> parseDeviceType(std::string_view id) {
  if (id == "switch2") return DeviceType::Switch2;
  if (id == "switchgo") return DeviceType::SwitchGo;
  return std::nullopt;
}

std::string_view modelName(DeviceType type) {
  return type == DeviceType::SwitchGo ? "Switch Go" : "Switch 2";
}

std::optional<std::string_view> heatModeName(int code) {
  // Must keep the order of HEAT_MODE_CODES: code 193 is at position 2 there, which picks "Descent"
  // here.
  static constexpr std::array<std::string_view, 6> names{"Steady", "Ascent", "Descent",
                                                         "Valley", "Hill",   "Custom"};
  if (auto i = heatModeIndex(code)) return names[static_cast<std::size_t>(*i)];
  return std::nullopt;
}

std::optional<int> heatModeIndex(int code) {
  for (std::size_t i = 0; i < HEAT_MODE_CODES.size(); ++i)
    if (HEAT_MODE_CODES[i] == code) return static_cast<int>(i);
  return std::nullopt;
}

}  // namespace trovik::rig
