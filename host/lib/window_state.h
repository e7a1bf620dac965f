#pragma once

#include <optional>
#include <string>
#include <string_view>

// The window's saved state (".window-state.json"): size, position and maximised state.
// Visibility, decorations and full screen are deliberately not part of it.
namespace trovik::host {

inline constexpr const char* WINDOW_STATE_FILE = ".window-state.json";
inline constexpr int INITIAL_WIDTH = 460;
inline constexpr int INITIAL_HEIGHT = 900;
inline constexpr int MIN_WIDTH = 320;
inline constexpr int MIN_HEIGHT = 360;

struct WindowState {
  int x = 0;
  int y = 0;
  int width = INITIAL_WIDTH;  // inner size, logical pixels; the normal (not maximised) size
  int height = INITIAL_HEIGHT;
  bool maximized = false;
  bool operator==(const WindowState&) const = default;
};

// The file's text: one object per window label.
std::string serializeWindowState(std::string_view label, const WindowState& state);

// The state of `label` in the file's text. None when the text is not JSON, the window is
// not in it or a member is missing or mistyped; sizes below the minimum are raised to it.
std::optional<WindowState> parseWindowState(std::string_view text, std::string_view label);

// The per-user configuration folder: $XDG_CONFIG_HOME/<identifier>, or
// $HOME/.config/<identifier> when XDG_CONFIG_HOME is unset, empty or relative.
std::string configFolder(const char* xdgConfigHome, const char* home, std::string_view identifier);

}  // namespace trovik::host
