/*
 * Words the start-up errors and judges from the platform name and the display variables whether a
 * window can open; null and empty values both count as unset.
 */
#include "host/lib/startup_failure.h"

namespace trovik::host {
namespace {

bool set(const char* v) {
  return v != nullptr && v[0] != '\0';
}

}  // namespace

std::string startupFailureText(std::string_view reason) {
  return "error while running the app: " + std::string(reason);
}

std::optional<std::string> displayProblem(const char* platform, const char* display,
                                          const char* waylandDisplay) {
  const std::string p = set(platform) ? platform : "";
  // With no platform named, either display will do. The name is matched by its beginning, so
  // "wayland-egl" counts as Wayland.
  const bool wantsX = p.empty() || p.rfind("xcb", 0) == 0;
  const bool wantsWayland = p.empty() || p.rfind("wayland", 0) == 0;
  if (!wantsX && !wantsWayland) return std::nullopt;  // offscreen, vnc, eglfs, …
  if ((wantsX && set(display)) || (wantsWayland && set(waylandDisplay))) return std::nullopt;
  return std::string(
      "no display to open the window on (DISPLAY is not set); on a machine without a "
      "screen run it under a virtual one: xvfb-run -a build/bin/trovik_controller");
}

}  // namespace trovik::host
