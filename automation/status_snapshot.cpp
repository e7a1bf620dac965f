/*
 * Turns the rig state, the stealth flag, hold durations and profile names into one JSON object.
 * buildStatusSnapshot fills the top-level members and calls profileEntry for slots 1 to 5. A value
 * that is unknown or does not apply becomes null, so its key is still present. Nothing is kept
 * between calls.
 */
#include "automation/status_snapshot.h"

#include "rig/firmware_date.h"
#include "rig/light_modes.h"

namespace trovik::automation {
namespace {

Json orNull(const std::optional<std::string_view>& v) {
  return v ? Json(std::string(*v)) : Json(nullptr);
}

template <typename T>
const T* find(const std::map<int, T>& map, int key) {
  auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

Json profileEntry(const rig::RigState& s, int n, const std::map<int, int>& holdDurations,
                  const ProfileNames& names) {
  Json entry = Json::object();
  // Slots count from 1 and the list from 0, so slot 3 reads index 2. With a list of two names, 3
  // <= 2 fails before the index is used and the name is null.
  const bool hasName = names && static_cast<std::size_t>(n) <= names->size() &&
                       !(*names)[static_cast<std::size_t>(n - 1)].empty();
  entry["name"] = hasName ? Json((*names)[static_cast<std::size_t>(n - 1)]) : Json(nullptr);
  const int* temp = find(s.profileTemps, n);
  entry["temp"] = temp ? Json(*temp) : Json(nullptr);
  const int* mode = find(s.profileModes, n);
  entry["mode"] = mode ? orNull(commandModeName(*mode)) : Json(nullptr);
  // A duration passed in wins over the rig's own: 45 here and 30 in profileHoldTimes gives 45.
  const int* hold = find(holdDurations, n);
  if (!hold) hold = find(s.profileHoldTimes, n);
  entry["hold_time"] = hold ? Json(*hold) : Json(nullptr);
  Json curve = nullptr;
  // Null means the slot is not in custom mode; an empty array means it is, but no curve is stored
  // for it.
  if (mode && *mode == rig::HEAT_MODE_CUSTOM) {
    curve = Json::array();
    if (const rig::Curve* points = find(s.profileCustomCurves, n))
      for (const rig::CurvePoint& p : *points) {
        Json point = Json::object();
        point["temp"] = p.tempF;
        point["time"] = p.timeSecs;
        curve.push_back(std::move(point));
      }
  }
  entry["curve"] = std::move(curve);
  return entry;
}

}  // namespace

std::optional<std::string_view> commandModeName(int code) {
  for (const auto& m : COMMAND_MODE_NAMES)
    if (m.code == code) return m.name;
  return std::nullopt;
}

Json buildStatusSnapshot(const rig::RigState& s, bool stealth,
                         const std::map<int, int>& holdDurations, const ProfileNames& names) {
  Json snap = Json::object();
  snap["connected"] = s.connected;
  snap["rig"] = orNull(rig::modelName(s));
  snap["temperature"] = s.temperature;
  snap["target_temp"] = s.targetTemp;
  snap["heating"] = s.heating;
  snap["countdown"] = s.heating ? s.countdown : 0;
  snap["can_add_time"] = rig::canAddTime(s);
  // Null tells readers that quick adjust is not available, while 0 means it is available with no
  // offset in force, as whenever the rig is not heating.
  const bool quickAdjust = rig::hasQuickAdjust(rig::linkFirmwareDate(s));
  snap["temp_offset"] = quickAdjust ? Json(s.heating ? s.tempOffset : 0) : Json(nullptr);
  snap["battery"] = s.battery;
  snap["charging"] = s.charging;
  snap["profile"] = s.profile;
  snap["mode"] = orNull(commandModeName(s.heatMode));
  Json profiles = Json::object();
  for (int n = 1; n <= 5; ++n)
    profiles[std::to_string(n)] = profileEntry(s, n, holdDurations, names);
  snap["profiles"] = std::move(profiles);
  snap["light_mode"] = orNull(rig::lightModeName(s.lightMode));
  snap["brightness"] = stealth ? Json(nullptr) : Json(s.brightness);
  snap["stealth"] = stealth;
  snap["haptic"] = s.haptic;
  snap["auto_off"] = s.autoShutOff;
  return snap;
}

}  // namespace trovik::automation
