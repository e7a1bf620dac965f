/*
 * Keeps one hold time per profile in memory and writes the whole map back as JSON after a change.
 * Loading replaces the map, so it belongs before edits and reports, which both write to it
 * afterwards. An edit also stamps the clock, and that stamp, kept only in memory, holds off rig
 * reports for the same profile.
 */
#include "app/hold_durations.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

namespace trovik::app {
namespace {

constexpr const char* KEY = "switch2_hold_durations";
constexpr const char* OLDER_KEY = "switch2_hold_duration";
constexpr std::int64_t LOCAL_EDIT_SHIELD_MS = 5000;

// The stored map, or none when missing or unreadable. Keys outside 1–5 and values that are
// not whole numbers are skipped.
std::optional<std::map<int, int>> parseStored(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  // With exceptions turned off, bad text gives a discarded value, which is not an object and so
  // yields none below.
  const auto json = nlohmann::json::parse(*text, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  std::map<int, int> map;
  for (const auto& [key, value] : json.items()) {
    if (key.size() != 1 || key[0] < '1' || key[0] > '5') continue;
    if (value.is_number_integer()) map[key[0] - '0'] = value.get<int>();
  }
  return map;
}

// Zero stands for no usable value: missing text, "abc" and "0" all give 30, while "5" is raised to
// 15 and "120" stays 120.
int olderSingleValue(const std::optional<std::string>& text) {
  int v = 0;
  if (text) {
    try {
      v = std::stoi(*text);
    } catch (const std::exception&) {
      v = 0;  // not a number
    }
  }
  if (v == 0) v = DEFAULT_HOLD_SECONDS;
  return std::max(v, MIN_HOLD_DURATION);
}

}  // namespace

HoldDurations::HoldDurations(PreferenceStore& prefs, Clock& clock) : prefs_(prefs), clock_(clock) {}

void HoldDurations::load() {
  // An empty stored object still counts as a map: the older value is not read and valueFor answers
  // 30.
  if (auto stored = parseStored(prefs_.get(KEY))) {
    map_ = std::move(*stored);
    return;
  }
  const int single = olderSingleValue(prefs_.get(OLDER_KEY));
  map_.clear();
  for (int p = 1; p <= 5; ++p) map_[p] = single;
}

int HoldDurations::valueFor(int profile) const {
  auto it = map_.find(profile);
  return it == map_.end() ? DEFAULT_HOLD_SECONDS : it->second;
}

void HoldDurations::updateLocal(int profile, int seconds) {
  lastLocalEdit_[profile] = clock_.nowMs();
  map_[profile] = seconds;
  store();
}

bool HoldDurations::takeReported(const std::map<int, int>& profileHoldTimes) {
  bool taken = false;
  const std::int64_t now = clock_.nowMs();
  for (const auto& [profile, seconds] : profileHoldTimes) {
    if (seconds < MIN_HOLD_DURATION || seconds > MAX_HOLD_DURATION) continue;
    auto edit = lastLocalEdit_.find(profile);
    // A report 4999 ms after the edit is skipped, one at 5000 ms is taken; a late report of the
    // old value thus cannot undo a fresh edit.
    if (edit != lastLocalEdit_.end() && now - edit->second < LOCAL_EDIT_SHIELD_MS) continue;
    auto it = map_.find(profile);
    if (it != map_.end() && it->second == seconds) continue;
    map_[profile] = seconds;
    taken = true;
  }
  if (taken) store();
  return taken;
}

void HoldDurations::store() {
  nlohmann::json json = nlohmann::json::object();
  for (const auto& [profile, seconds] : map_) json[std::to_string(profile)] = seconds;
  prefs_.set(KEY, json.dump());
}

}  // namespace trovik::app
