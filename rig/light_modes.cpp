/*
 * Holds the fixed table of light modes and answers which of them a rig's firmware can show. The
 * lookups scan LIGHT_MODES and return pointers into it, or null when no row matches;
 * lightsSheetOffer() walks it once and sorts rows into solid modes, usable themes and dimmed ones.
 * Firmware dates compare as plain YYMMDD numbers. The table is constant and lives as long as the
 * program, so the pointers in an offer stay valid.
 */
#include "rig/light_modes.h"

#include "rig/firmware_date.h"

namespace trovik::rig {
namespace {

using C = LightCategory;

// Theme rows hold only a span over these arrays, so the arrays need static lifetime, which
// namespace scope gives them.
constexpr std::string_view CALM[]{"#e5e7eb", "#9ca3af"};
constexpr std::string_view CANDY_CANE[]{"#f9d0d3", "#fffafb", "#f08691", "#e1181e", "#e8484b"};
constexpr std::string_view DECK_THE_HALLS[]{"#f9d005", "#04e600", "#7b9085", "#dd161b", "#0055c5"};
constexpr std::string_view POINSETTIA[]{"#2f9f45", "#fff9fa", "#6b6a36", "#fafefc", "#ae3c27"};
constexpr std::string_view ICICLES[]{"#0056ff", "#f9ffff", "#008fff", "#fafbff", "#00d1ff"};
constexpr std::string_view SLEIGH_BELLS[]{"#fa925b", "#feaa61", "#f05e43", "#e0151c", "#e8372b"};
constexpr std::string_view WINTERGREEN[]{"#36d07a", "#05c253", "#7fe2ad", "#fbfefc", "#c7f2da"};
constexpr std::string_view CANDY_CORN[]{"#f89d2a", "#fff2d2", "#ffe91d", "#f69e2a", "#fff5ed"};
constexpr std::string_view REDRUM[]{"#200704", "#e61510", "#e4c2c0", "#231c1c", "#e40300"};
constexpr std::string_view SKULL_AND_BONES[]{"#222222", "#c1c1c1", "#1c1c1c", "#b8b8b8", "#090909"};
constexpr std::string_view WITCHES_BREW[]{"#0f041f", "#028a1f", "#5c0dc9", "#0f051b", "#01ba20"};
constexpr std::string_view JACK_O_LANTERN[]{"#231400", "#e44a01", "#fb7601", "#231400", "#e34101"};
constexpr std::string_view CALI_SUNSET[]{"#eab308", "#f97316", "#ec4899"};
constexpr std::string_view PURPLE_HAZE[]{"#a855f7", "#ec4899"};
constexpr std::string_view NORTHERN_LIGHTS[]{"#3b82f6", "#22c55e", "#a855f7", "#06b6d4"};
constexpr std::string_view VEGAS_NIGHTS[]{"#3b82f6", "#ec4899", "#eab308", "#06b6d4"};
constexpr std::string_view BLUE_DREAM[]{"#3b82f6", "#06b6d4"};
constexpr std::string_view STRAWBERRY_COUGH[]{"#ef4444", "#ec4899"};
constexpr std::string_view FLORIDA_GROVES[]{"#f97316", "#eab308"};
constexpr std::string_view LIME_LIGHT[]{"#22c55e", "#eab308"};
constexpr std::string_view BLUE_CHEESE[]{"#06b6d4", "#3b82f6", "#eab308", "#ffffff"};
constexpr std::string_view GOLDEN_GOAT[]{"#3b82f6", "#f97316", "#eab308"};
constexpr std::string_view GRAPE_APE[]{"#a855f7", "#22c55e"};
constexpr std::string_view MIAMI_VICE[]{"#a855f7", "#3b82f6"};
constexpr std::string_view PURPLE_URKLE[]{"#ec4899", "#eab308", "#a855f7"};

// Both bounds stay empty, so isLightModeAvailable() accepts the mode for any date, known or not.
constexpr LightMode solid(int value, std::string_view name, std::string_view color) {
  return {value, name, C::Solid, color, {}, std::nullopt, std::nullopt};
}
constexpr LightMode theme(int value, std::string_view name,
                          std::span<const std::string_view> colors,
                          std::optional<int> minFirmware = std::nullopt) {
  return {value, name, C::Theme, {}, colors, minFirmware, std::nullopt};
}

constexpr int CHRISTMAS = QUICK_ADJUST_FIRMWARE;
constexpr int HALLOWEEN = HALLOWEEN_FIRMWARE;

// Tells the season by the firmware bound alone, so a theme of another kind given the same bound
// would also be listed dimmed on older rigs. A row without a bound does not match.
bool isChristmasTheme(const LightMode& mode) {
  return mode.minFirmware == CHRISTMAS;
}

}  // namespace

// The values are not positions: value 18 stands at index 10, and index 18 holds value 31, hence
// the searches below. The size is also written in the header. With fewer rows than that, the rest
// would be zeroed rows of value 0 and no name; with more, the code would not compile. constinit
// has the table built at compile time, so start-up code elsewhere can already read it.
constinit const std::array<LightMode, 34> LIGHT_MODES{{
    {0, "Stealth", C::Stealth, {}, {}, std::nullopt, std::nullopt},
    theme(1, "Calm", CALM),
    solid(2, "Purple", "#a855f7"),
    solid(3, "Blue", "#3b82f6"),
    solid(4, "Cyan", "#06b6d4"),
    solid(5, "Green", "#22c55e"),
    solid(6, "Yellow", "#eab308"),
    solid(7, "Orange", "#f97316"),
    solid(8, "Red", "#ef4444"),
    solid(9, "Pink", "#ec4899"),
    theme(18, "Candy Cane", CANDY_CANE, CHRISTMAS),
    theme(19, "Deck The Halls", DECK_THE_HALLS, CHRISTMAS),
    theme(34, "Poinsettia", POINSETTIA, CHRISTMAS),
    theme(35, "Icicles", ICICLES, CHRISTMAS),
    theme(36, "Sleigh Bells", SLEIGH_BELLS, CHRISTMAS),
    theme(37, "Wintergreen", WINTERGREEN, CHRISTMAS),
    theme(29, "Candy Corn", CANDY_CORN, HALLOWEEN),
    theme(30, "Redrum", REDRUM, HALLOWEEN),
    theme(31, "Skull & Bones", SKULL_AND_BONES, HALLOWEEN),
    theme(32, "Witches Brew", WITCHES_BREW, HALLOWEEN),
    theme(33, "Jack-O-Lantern", JACK_O_LANTERN, HALLOWEEN),
    theme(10, "Cali Sunset", CALI_SUNSET),
    theme(11, "Purple Haze", PURPLE_HAZE),
    theme(12, "Northern Lights", NORTHERN_LIGHTS),
    theme(13, "Vegas Nights", VEGAS_NIGHTS),
    theme(14, "Blue Dream", BLUE_DREAM),
    theme(15, "Strawberry Cough", STRAWBERRY_COUGH),
    theme(16, "Florida Groves", FLORIDA_GROVES),
    theme(17, "Lime Light", LIME_LIGHT),
    theme(24, "Blue Cheese", BLUE_CHEESE),
    theme(25, "Golden Goat", GOLDEN_GOAT),
    theme(26, "Grape Ape", GRAPE_APE),
    theme(27, "Miami Vice", MIAMI_VICE),
    theme(28, "Purple Urkle", PURPLE_URKLE),
}};

bool isLightModeAvailable(const LightMode& mode, std::optional<int> firmwareDate) {
  // An unknown date fails a lower bound but passes an upper one. A rig of 261001 has the Halloween
  // themes (260929) and lacks the Christmas ones (261202).
  if (mode.minFirmware && (!firmwareDate || *firmwareDate < *mode.minFirmware)) return false;
  if (mode.maxFirmware && firmwareDate && *firmwareDate >= *mode.maxFirmware) return false;
  return true;
}

// The first match wins, so values need to be unique in the table.
const LightMode* findLightMode(int value) {
  for (const LightMode& mode : LIGHT_MODES)
    if (mode.value == value) return &mode;
  return nullptr;
}

const LightMode* findLightModeByName(std::string_view name) {
  for (const LightMode& mode : LIGHT_MODES)
    if (mode.name == name) return &mode;
  return nullptr;
}

std::optional<std::string_view> lightModeName(int value) {
  if (const LightMode* mode = findLightMode(value)) return mode->name;
  return std::nullopt;
}

LightsSheetOffer lightsSheetOffer(std::optional<int> firmwareDate) {
  LightsSheetOffer offer;
  // False for an unknown date, so such a rig gets neither the dimmed Christmas themes nor the
  // note.
  const bool predatesChristmas = firmwareDate && *firmwareDate < CHRISTMAS;
  for (const LightMode& mode : LIGHT_MODES) {
    if (mode.category == C::Solid) offer.solid.push_back(&mode);
    if (mode.category != C::Theme) continue;
    if (isLightModeAvailable(mode, firmwareDate)) {
      offer.themes.push_back({&mode, false});
    } else if (isChristmasTheme(mode) && predatesChristmas) {
      // For 261001 the six Christmas themes land here; for 260801 they do too, while the Halloween
      // themes are left out.
      offer.themes.push_back({&mode, true});
      offer.showFirmwareNote = true;
    }
  }
  return offer;
}

}  // namespace trovik::rig
