#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trovik::rig {

using Bytes = std::vector<std::uint8_t>;

// The rig model the user picked when connecting; it only selects GATT UUIDs.
enum class DeviceType { Switch2, SwitchGo };

// "switch2" / "switchgo": the stored and wire spelling.
std::string_view deviceTypeId(DeviceType type);
std::optional<DeviceType> parseDeviceType(std::string_view id);
// "Switch 2" / "Switch Go": the name shown to users.
std::string_view modelName(DeviceType type);

// Heat-mode codes; 0 stands for none reported yet.
constexpr int HEAT_MODE_STEADY = 161;
constexpr int HEAT_MODE_ASCENT = 177;
constexpr int HEAT_MODE_DESCENT = 193;
constexpr int HEAT_MODE_VALLEY = 209;
constexpr int HEAT_MODE_HILL = 225;
constexpr int HEAT_MODE_CUSTOM = 241;
// The six codes in order; a code's position is its mode index in share codes.
constexpr std::array<int, 6> HEAT_MODE_CODES{HEAT_MODE_STEADY, HEAT_MODE_ASCENT, HEAT_MODE_DESCENT,
                                             HEAT_MODE_VALLEY, HEAT_MODE_HILL,   HEAT_MODE_CUSTOM};
// "Steady" … "Custom" for a code of HEAT_MODE_CODES, none for any other value.
std::optional<std::string_view> heatModeName(int code);
// Position of a code in HEAT_MODE_CODES, none when it is not one of them.
std::optional<int> heatModeIndex(int code);

// One point of a custom heat curve: whole °F (250–650) at whole seconds from its start (0–90).
struct CurvePoint {
  int tempF = 0;
  int timeSecs = 0;
  bool operator==(const CurvePoint&) const = default;
};
using Curve = std::vector<CurvePoint>;
constexpr std::size_t MAX_CURVE_POINTS = 6;

// The rig's lifetime statistics.
struct RigStats {
  int favoriteTempF = 0;
  int totalHeatingCycles = 0;
  int mostCyclesInADay = 0;
  int totalChargeCycles = 0;
  int favoriteHeatingProfile = 0;  // a heat-mode code
  int favoriteHoldTime = 0;
  std::int64_t totalTimeSeconds = 0;
  bool operator==(const RigStats&) const = default;
};

}  // namespace trovik::rig
