#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/command_table.h"
#include "core/one_shot.h"

// Settings → "Save diagnostics…" and "Open the log folder": the host commands
// diagnostics_save {} (the system's save dialog, then the file; answers {path}, or null when
// the user cancelled) and diagnostics_open_log_folder {}.
namespace trovik::host {

inline constexpr const char* CMD_DIAGNOSTICS_SAVE = "diagnostics_save";
inline constexpr const char* CMD_DIAGNOSTICS_OPEN_LOG_FOLDER = "diagnostics_open_log_folder";

struct DiagnosticsActions {
  // The save dialog, offering `suggested` (a path); none when the user cancelled.
  std::function<OneShot<std::optional<std::string>>(const std::string& suggested)> pickSavePath;
  // A name to offer in the dialog.
  std::function<std::string()> suggestedPath;
  // The file's text, secrets already taken out.
  std::function<Task<std::string>()> report;
  // Writes the whole text; false when it could not.
  std::function<bool(const std::string& path, const std::string& text)> writeFile;
  // Opens the log's folder in the system's file manager; false when the system refused.
  std::function<bool()> openLogFolder;
};

void addDiagnosticsCommands(CommandTable& table, const DiagnosticsActions& actions);

}  // namespace trovik::host
