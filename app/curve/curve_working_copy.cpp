/*
 * Keeps the editor's working curve and locks as JSON text in the preference store. Nothing is
 * cached: each read parses the stored text again, and setLocked() reads the locks, changes one and
 * writes the whole map back.
 */
#include "app/curve/curve_working_copy.h"

#include <nlohmann/json.hpp>

#include "rig/rig_state_json.h"

namespace trovik::app {
namespace {

constexpr int FIRST_PROFILE = 1;
constexpr int LAST_PROFILE = 5;

// Accepts a single digit from "1" to "5"; keys such as "0", "6" or "03" give none.
std::optional<int> profileOfKey(const std::string& key) {
  if (key.size() != 1 || key[0] < '0' + FIRST_PROFILE || key[0] > '0' + LAST_PROFILE)
    return std::nullopt;
  return key[0] - '0';
}

// Only locked profiles get a member: {2, 4} becomes {"2": true, "4": true}.
Json lockMapJson(const std::set<int>& profiles) {
  Json map = Json::object();
  for (int profile : profiles) map[std::to_string(profile)] = true;
  return map;
}

}  // namespace

std::optional<rig::Curve> CurveWorkingCopy::workingCurve() const {
  const auto text = prefs_.get(DEVICE_CURVE_KEY);
  if (!text) return std::nullopt;
  // The false turns parse exceptions off; malformed text yields a discarded value, which fails the
  // array test below.
  const Json json = Json::parse(*text, nullptr, false);
  if (!json.is_array()) return std::nullopt;
  auto curve = rig::curveFromJson(json);
  if (!curve) return std::nullopt;
  return std::move(*curve);
}

void CurveWorkingCopy::saveWorkingCurve(const rig::Curve& curve) {
  prefs_.set(DEVICE_CURVE_KEY, rig::curveToJson(curve).dump());
}

std::set<int> CurveWorkingCopy::lockedProfiles() const {
  std::set<int> locked;
  const auto text = prefs_.get(CURVE_LOCK_KEY);
  if (!text) return locked;
  const Json json = Json::parse(*text, nullptr, false);
  if (!json.is_object()) return locked;
  for (const auto& [key, value] : json.items()) {
    const auto profile = profileOfKey(key);
    // The type test comes first because get<bool>() throws on any other type.
    if (profile && value.is_boolean() && value.get<bool>()) locked.insert(*profile);
  }
  return locked;
}

Json CurveWorkingCopy::locksJson() const {
  return lockMapJson(lockedProfiles());
}

bool CurveWorkingCopy::setLocked(int profile, bool locked) {
  if (profile < FIRST_PROFILE || profile > LAST_PROFILE) return false;
  // Starts from the filtered set, so writing it back also drops unknown keys and entries that are
  // not true.
  std::set<int> profiles = lockedProfiles();
  if (locked)
    profiles.insert(profile);
  else
    profiles.erase(profile);
  prefs_.set(CURVE_LOCK_KEY, lockMapJson(profiles).dump());
  return true;
}

void CurveWorkingCopy::panelOpened() {
  prefs_.remove(CURVE_COLLAPSED_KEY);
}

}  // namespace trovik::app
