#pragma once

#include <optional>
#include <string>
#include <string_view>

// What ends start-up before the window can exist, worded for standard error.
namespace trovik::host {

// "error while running the app: " followed by the reason.
std::string startupFailureText(std::string_view reason);

// Why the window cannot be shown on this desktop, or none when a display is there. The
// inputs are QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY (null when unset).
std::optional<std::string> displayProblem(const char* platform, const char* display,
                                          const char* waylandDisplay);

}  // namespace trovik::host
