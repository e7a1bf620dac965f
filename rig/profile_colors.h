#pragma once

#include <array>
#include <string_view>

namespace trovik::rig {

// The tint of what belongs to a profile: fill and text colour.
struct ProfileColor {
  std::string_view fill;
  std::string_view text;
  // A fill light enough to need dark text (slot 5).
  constexpr bool light() const { return text != "#ffffff"; }
};

// Slots 1-5 in order.
inline constexpr std::array<ProfileColor, 5> PROFILE_COLORS{{{"#a855f7", "#ffffff"},
                                                             {"#3b82f6", "#ffffff"},
                                                             {"#06b6d4", "#ffffff"},
                                                             {"#f97316", "#ffffff"},
                                                             {"#ffffff", "#1a1a2e"}}};
inline constexpr ProfileColor FALLBACK_PROFILE_COLOR{"#ff6b35", "#ffffff"};

// The colours of slot 1-5; the fallback for any other number.
constexpr ProfileColor profileColor(int slot) {
  if (slot < 1 || slot > 5) return FALLBACK_PROFILE_COLOR;
  return PROFILE_COLORS[static_cast<std::size_t>(slot - 1)];
}

}  // namespace trovik::rig
