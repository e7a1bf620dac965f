#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace trovik::rig {

enum class LightCategory { Stealth, Solid, Theme };

// One light mode of the rig's LEDs. `color` is the swatch of a solid mode; `colors` the
// gradient of a theme, in drawing order. The firmware bounds say which rigs know the mode.
struct LightMode {
  int value;
  std::string_view name;
  LightCategory category;
  std::string_view color;
  std::span<const std::string_view> colors;
  std::optional<int> minFirmware;
  std::optional<int> maxFirmware;
};

constexpr int DEFAULT_LIGHT_MODE = 26;  // "Grape Ape"

// Every mode the program knows, in the order the interface lists them.
extern const std::array<LightMode, 34> LIGHT_MODES;

// False when the mode needs a firmware date the rig lacks (or has none), or when the rig's
// known date is at or past the mode's upper bound.
bool isLightModeAvailable(const LightMode& mode, std::optional<int> firmwareDate);
const LightMode* findLightMode(int value);
// Exact, case-sensitive name match.
const LightMode* findLightModeByName(std::string_view name);
// The name of a value, none for values no row has (20–23, anything above 37).
std::optional<std::string_view> lightModeName(int value);

struct LightSheetRow {
  const LightMode* mode;
  bool disabled;  // shown dimmed (the page says it needs a firmware update), not selectable
  bool operator==(const LightSheetRow&) const = default;
};

// What the lights sheet offers a connected rig. Stealth is never among them (it has its own
// switch); themes the firmware lacks are hidden, except the Christmas ones on a rig whose
// known firmware predates them, which are listed disabled under the firmware note.
struct LightsSheetOffer {
  std::vector<const LightMode*> solid;
  std::vector<LightSheetRow> themes;
  bool showFirmwareNote = false;
};
LightsSheetOffer lightsSheetOffer(std::optional<int> firmwareDate);

}  // namespace trovik::rig
