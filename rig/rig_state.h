#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "rig/rig_types.h"

namespace trovik::rig {

// The rig's display unit as the record keeps it: "F" or "C".
enum class TempUnit { F, C };
std::string_view tempUnitText(TempUnit unit);
std::optional<TempUnit> parseTempUnit(std::string_view text);

// What the program currently believes about the connected rig. Temperatures are whole °F,
// times whole seconds, profile numbers 1–5 with 0 meaning none reported yet.
struct RigState {
  bool connected = false;
  std::optional<DeviceType> deviceType;
  int temperature = 0;
  int targetTemp = 0;
  bool heating = false;
  int countdown = 0;
  int battery = 0;
  int profile = 0;
  int heatMode = 0;
  std::map<int, int> profileTemps;
  std::map<int, int> profileModes;
  bool haptic = true;
  int brightness = 100;
  int autoShutOff = 15;
  bool charging = false;
  int lightMode = 26;
  int holdTime = 0;
  std::map<int, int> profileHoldTimes;
  Curve customCurve;
  std::map<int, Curve> profileCustomCurves;
  std::int64_t a3ReceivedCount = 0;
  std::int64_t a9ReceivedCount = 0;
  std::optional<RigStats> stats;
  int sessionExtend = 0;
  bool sessionMaxReached = false;
  int maxExtensions = 0;
  bool postConnectSyncing = false;
  TempUnit rigUnit = TempUnit::F;
  int tempOffset = 0;
  std::int64_t connectionId = 0;
  std::optional<std::string> linkSerial;
  std::optional<std::string> linkName;
  std::int64_t linkA3 = 0;
  std::optional<std::string> linkFirmware;

  bool operator==(const RigState&) const = default;
};

// The record a fresh service starts from.
inline RigState initialState() {
  return RigState{};
}

// A change to the record: every member present replaces that field as a whole.
// Fields that are optional in the record are doubly optional here; to set one to none, use
// `patch.field.emplace()` (assigning std::nullopt would leave the field out of the patch).
struct RigStatePatch {
  std::optional<bool> connected;
  std::optional<std::optional<DeviceType>> deviceType;
  std::optional<int> temperature;
  std::optional<int> targetTemp;
  std::optional<bool> heating;
  std::optional<int> countdown;
  std::optional<int> battery;
  std::optional<int> profile;
  std::optional<int> heatMode;
  std::optional<std::map<int, int>> profileTemps;
  std::optional<std::map<int, int>> profileModes;
  std::optional<bool> haptic;
  std::optional<int> brightness;
  std::optional<int> autoShutOff;
  std::optional<bool> charging;
  std::optional<int> lightMode;
  std::optional<int> holdTime;
  std::optional<std::map<int, int>> profileHoldTimes;
  std::optional<Curve> customCurve;
  std::optional<std::map<int, Curve>> profileCustomCurves;
  std::optional<std::int64_t> a3ReceivedCount;
  std::optional<std::int64_t> a9ReceivedCount;
  std::optional<std::optional<RigStats>> stats;
  std::optional<int> sessionExtend;
  std::optional<bool> sessionMaxReached;
  std::optional<int> maxExtensions;
  std::optional<bool> postConnectSyncing;
  std::optional<TempUnit> rigUnit;
  std::optional<int> tempOffset;
  std::optional<std::int64_t> connectionId;
  std::optional<std::optional<std::string>> linkSerial;
  std::optional<std::optional<std::string>> linkName;
  std::optional<std::int64_t> linkA3;
  std::optional<std::optional<std::string>> linkFirmware;

  bool operator==(const RigStatePatch&) const = default;
  bool empty() const;
};

// Calls visit(name, &RigState::field, &RigStatePatch::field) for every field in declared
// order. Everything that treats the record field by field (patching, JSON) goes through
// this one list, so a new field is added here once.
template <typename Visit>
void forEachRigStateField(Visit&& visit) {
  visit("connected", &RigState::connected, &RigStatePatch::connected);
  visit("deviceType", &RigState::deviceType, &RigStatePatch::deviceType);
  visit("temperature", &RigState::temperature, &RigStatePatch::temperature);
  visit("targetTemp", &RigState::targetTemp, &RigStatePatch::targetTemp);
  visit("heating", &RigState::heating, &RigStatePatch::heating);
  visit("countdown", &RigState::countdown, &RigStatePatch::countdown);
  visit("battery", &RigState::battery, &RigStatePatch::battery);
  visit("profile", &RigState::profile, &RigStatePatch::profile);
  visit("heatMode", &RigState::heatMode, &RigStatePatch::heatMode);
  visit("profileTemps", &RigState::profileTemps, &RigStatePatch::profileTemps);
  visit("profileModes", &RigState::profileModes, &RigStatePatch::profileModes);
  visit("haptic", &RigState::haptic, &RigStatePatch::haptic);
  visit("brightness", &RigState::brightness, &RigStatePatch::brightness);
  visit("autoShutOff", &RigState::autoShutOff, &RigStatePatch::autoShutOff);
  visit("charging", &RigState::charging, &RigStatePatch::charging);
  visit("lightMode", &RigState::lightMode, &RigStatePatch::lightMode);
  visit("holdTime", &RigState::holdTime, &RigStatePatch::holdTime);
  visit("profileHoldTimes", &RigState::profileHoldTimes, &RigStatePatch::profileHoldTimes);
  visit("customCurve", &RigState::customCurve, &RigStatePatch::customCurve);
  visit("profileCustomCurves", &RigState::profileCustomCurves, &RigStatePatch::profileCustomCurves);
  visit("a3ReceivedCount", &RigState::a3ReceivedCount, &RigStatePatch::a3ReceivedCount);
  visit("a9ReceivedCount", &RigState::a9ReceivedCount, &RigStatePatch::a9ReceivedCount);
  visit("stats", &RigState::stats, &RigStatePatch::stats);
  visit("sessionExtend", &RigState::sessionExtend, &RigStatePatch::sessionExtend);
  visit("sessionMaxReached", &RigState::sessionMaxReached, &RigStatePatch::sessionMaxReached);
  visit("maxExtensions", &RigState::maxExtensions, &RigStatePatch::maxExtensions);
  visit("postConnectSyncing", &RigState::postConnectSyncing, &RigStatePatch::postConnectSyncing);
  visit("rigUnit", &RigState::rigUnit, &RigStatePatch::rigUnit);
  visit("tempOffset", &RigState::tempOffset, &RigStatePatch::tempOffset);
  visit("connectionId", &RigState::connectionId, &RigStatePatch::connectionId);
  visit("linkSerial", &RigState::linkSerial, &RigStatePatch::linkSerial);
  visit("linkName", &RigState::linkName, &RigStatePatch::linkName);
  visit("linkA3", &RigState::linkA3, &RigStatePatch::linkA3);
  visit("linkFirmware", &RigState::linkFirmware, &RigStatePatch::linkFirmware);
}

// Replaces every field the patch carries.
void applyPatch(RigState& state, const RigStatePatch& patch);
// Folds `later` into `into`; where both carry a field, the later value wins.
void mergePatch(RigStatePatch& into, const RigStatePatch& later);
// A patch that carries every field of the record.
RigStatePatch fullPatch(const RigState& state);

// ---- Link changes ----

// The link identity is reset when a link opens and when it ends: connectionId + 1, serial,
// firmware and A3 count of the link cleared, the given name, unit °F, no offset, no stats.
RigStatePatch identityResetPatch(const RigState& current, std::optional<std::string> linkName);
// A link opened from the device chooser; the advertised name is kept trimmed (none if blank).
RigStatePatch linkOpenedFromChooserPatch(const RigState& current, DeviceType type,
                                         std::string_view chooserName);
// A link opened by auto-connect: no name, and the post-connect sync flag set.
RigStatePatch linkOpenedAutomaticallyPatch(const RigState& current, DeviceType type);
RigStatePatch linkDroppedPatch(const RigState& current);
RigStatePatch userDisconnectPatch(const RigState& current);

// ---- Values derived from the record, never stored ----

// Hold time a session starts with: the hold time when non-zero, else the countdown the rig
// reported when the start was seen in a status report, else 0.
int sessionLengthAtStart(int holdTime, std::optional<int> reportedCountdown);
// +10 s extensions a session of `holdSecs` may take: max(0, floor((90 - H) / 10)).
int maxExtensionsFor(int holdSecs);
// Whether the +10 s control is offered now.
bool canAddTime(const RigState& state);
// The firmware date of the current link, none until its revision has been read.
std::optional<int> linkFirmwareDate(const RigState& state);
// Heating, on firmware that has quick adjust.
bool quickAdjustAvailable(const RigState& state);
// The offset shown to users: none without quick-adjust firmware, else tempOffset while
// heating and 0 otherwise.
std::optional<int> shownTempOffset(const RigState& state);
// Mode of the active profile: its entry in profileModes, else heatMode.
int modeShown(const RigState& state);
// At least one status report and five profile temperatures on record.
bool profilesLoaded(const RigState& state);
// No status report yet, or no active profile reported yet.
bool stillConnecting(const RigState& state);
// "Switch 2" / "Switch Go" for the connected model, none without one.
std::optional<std::string_view> modelName(const RigState& state);

}  // namespace trovik::rig
