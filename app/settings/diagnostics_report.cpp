/*
 * Builds the report as one JSON tree, then walks the finished tree to take secrets out of its
 * texts before printing it. Preferences pass an earlier filter that goes by key and replaces the
 * whole value, whether or not it is a known secret. Because the walk comes last, a section added
 * to the tree is covered too.
 */
#include "app/settings/diagnostics_report.h"

#include <array>
#include <string_view>

#include "community/sha256.h"
#include "core/civil_time.h"
#include "core/redact.h"
#include "rig/rig_types.h"

namespace trovik::app {
namespace {

// Parts of preference keys that mark a secret or something that names a person or a rig.
constexpr std::array<std::string_view, 13> PRIVATE_PARTS{
    "token",  "auth",  "recovery", "password", "secret",    "_key",   "name",
    "serial", "_user", "claimed",  "ignored",  "device_id", "payload"};

Json historyJson(const std::vector<ActivityHistory::Entry>& entries) {
  Json out = Json::array();
  for (const auto& e : entries) out.push_back({{"at", isoUtc(e.atMs)}, {"what", e.what}});
  return out;
}

Json preferencesJson(const std::map<std::string, std::string>& prefs) {
  Json out = Json::object();
  // The key stays, so the report still shows that the preference was set.
  for (const auto& [key, value] : prefs) out[key] = isPrivatePreference(key) ? LEFT_OUT : value;
  return out;
}

// Every text of `value`, keys included, with the secrets taken out.
Json redacted(const Json& value, const std::vector<std::string>& secrets) {
  // Working on the tree instead of the printed text compares a secret before JSON escaping can
  // change its quotes or backslashes.
  if (value.is_string()) return redactSecrets(value.get<std::string>(), secrets);
  if (value.is_array()) {
    Json out = Json::array();
    for (const Json& item : value) out.push_back(redacted(item, secrets));
    return out;
  }
  if (value.is_object()) {
    Json out = Json::object();
    for (const auto& [key, item] : value.items())
      out[redactSecrets(key, secrets)] = redacted(item, secrets);
    return out;
  }
  // Numbers, booleans and null hold no text and pass unchanged.
  return value;
}

}  // namespace

// A part matches anywhere in the key, so "username" is left out because of "name"; a part added to
// the list hides every key that contains it.
bool isPrivatePreference(const std::string& key) {
  for (std::string_view part : PRIVATE_PARTS)
    if (key.find(part) != std::string::npos) return true;
  return false;
}

Json rigForDiagnostics(const rig::RigState& state) {
  Json out{{"connected", state.connected}};
  // Facts the rig has not given are written as null instead of being dropped, so a reader can tell
  // unknown from forgotten.
  out["model"] = state.deviceType ? Json(std::string(rig::modelName(*state.deviceType))) : nullptr;
  out["firmware"] = state.linkFirmware ? Json(*state.linkFirmware) : nullptr;
  const std::optional<int> date = rig::linkFirmwareDate(state);
  out["firmwareDate"] = date ? Json(*date) : nullptr;
  // Enough to tell two rigs apart in a report, not enough to read the serial back.
  out["serialFingerprint"] =
      state.linkSerial ? Json(community::sha256Hex(*state.linkSerial).substr(0, 12)) : nullptr;
  out["battery"] = state.battery;
  out["charging"] = state.charging;
  return out;
}

std::string diagnosticsText(const DiagnosticsInput& input) {
  const Json report{
      {"program", input.program},
      {"platform", input.platform},
      {"bluetooth", input.bluetooth},
      {"rig", input.rig != nullptr ? rigForDiagnostics(*input.rig) : Json(nullptr)},
      {"history", historyJson(input.history)},
      {"preferences", preferencesJson(input.preferences)},
      {"log", input.logLines},
  };
  return redacted(report, input.secrets).dump(2) + "\n";
}

}  // namespace trovik::app
