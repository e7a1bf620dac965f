#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/settings/activity_history.h"
#include "core/command_table.h"
#include "rig/rig_state.h"

// The diagnostics file a user can save and send when something goes wrong: what the program
// and its platform are, the rig (never its serial in the clear), what happened lately, the
// preferences without secrets or names, and the latest log lines. Every text in it has the
// secrets taken out, both by their shapes and by the exact values given.
namespace trovik::app {

struct DiagnosticsInput {
  Json program;    // {version, build}
  Json platform;   // {system, kernel, cpu, qt, webEngine, chromium}
  Json bluetooth;  // the adapter's state as the host sees it
  const rig::RigState* rig = nullptr;
  std::vector<ActivityHistory::Entry> history;
  std::map<std::string, std::string> preferences;
  std::vector<std::string> logLines;
  std::vector<std::string> secrets;  // exact values to take out wherever they appear
};

// What stands in for a preference that is left out.
inline constexpr const char* LEFT_OUT = "(left out)";

// Whether the preference `key` holds a secret or something personal (a token, an account's
// marker, a rig's name or serial, names given to profiles, the broker's user).
bool isPrivatePreference(const std::string& key);

// The connected rig: model, firmware and its date, and a short fingerprint of the serial.
Json rigForDiagnostics(const rig::RigState& state);

// The whole file: pretty-printed JSON.
std::string diagnosticsText(const DiagnosticsInput& input);

}  // namespace trovik::app
