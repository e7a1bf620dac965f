#pragma once

#include <QString>
#include <optional>

#include "host/lib/window_state.h"

// Reading and writing ".window-state.json" in the per-user configuration folder.
namespace trovik::host {

// The per-user configuration folder named after the application identifier.
QString userConfigFolder();

// The saved state of the window `label`; none when the file is missing or unreadable.
std::optional<WindowState> loadWindowState(const QString& folder, const QString& label);

// Writes atomically (a temporary file renamed over the old one), creating the folder
// readable by the user only. False (and a log line) when it could not.
bool saveWindowState(const QString& folder, const QString& label, const WindowState& state);

}  // namespace trovik::host
