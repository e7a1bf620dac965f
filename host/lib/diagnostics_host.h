#pragma once

#include <QDBusConnection>
#include <QWidget>
#include <optional>
#include <string>

#include "core/command_table.h"
#include "core/one_shot.h"

// What only the host knows for the diagnostics, and the system's dialog and file manager.
namespace trovik::host {

// The system's save dialog over `parent`, offering `suggested`; resolves with the chosen path,
// or none when the user cancelled. The loop keeps running while it is open.
OneShot<std::optional<std::string>> askSavePath(QWidget* parent, const std::string& suggested);

// "<home>/trovik-diagnostics-<UTC date and time>.json".
std::string suggestedDiagnosticsPath();

// {version, build}: the program's version and what it was built from.
Json programFacts();
// {system, kernel, cpu, qt, webEngine, chromium}.
Json platformFacts();
// The Bluetooth adapter as BlueZ reports it: {adapter, powered, discovering}, or {adapter:
// null, error} when there is none or BlueZ does not answer.
Json bluetoothFacts(const QDBusConnection& bus);

// Writes the whole file atomically, readable by the user only.
bool writePrivateTextFile(const std::string& path, const std::string& text);
// Makes the folder when needed and opens it in the system's file manager.
bool openFolderInSystem(const std::string& folder);

}  // namespace trovik::host
