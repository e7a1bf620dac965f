/*
 * Implements the operations on the rig record: applying, merging and building patches, the patches
 * for a link that opens or ends, and the values computed from the record on demand. Nothing here
 * keeps state of its own. The link functions only read the current record and return a patch, so a
 * change takes effect when the caller applies it.
 */
#include "rig/rig_state.h"

#include <algorithm>

#include "rig/firmware_date.h"

namespace trovik::rig {

std::string_view tempUnitText(TempUnit unit) {
  return unit == TempUnit::C ? "C" : "F";
}

// Accepts exactly the two texts that tempUnitText produces; a lower-case "f" yields none.
std::optional<TempUnit> parseTempUnit(std::string_view text) {
  if (text == "F") return TempUnit::F;
  if (text == "C") return TempUnit::C;
  return std::nullopt;
}

// A patch that sets an optional field to none is not empty, because its outer optional is engaged.
bool RigStatePatch::empty() const {
  return *this == RigStatePatch{};
}

void applyPatch(RigState& state, const RigStatePatch& patch) {
  forEachRigStateField([&]<typename T>(std::string_view, T RigState::*field,
                                       std::optional<T> RigStatePatch::*patchField) {
    // Only the outer optional is tested and unwrapped. For a field such as linkName the inner
    // value may be none, and assigning it clears the field.
    if (const auto& value = patch.*patchField) state.*field = *value;
  });
}

void mergePatch(RigStatePatch& into, const RigStatePatch& later) {
  forEachRigStateField([&]<typename T>(std::string_view, T RigState::*,
                                       std::optional<T> RigStatePatch::*patchField) {
    if (const auto& value = later.*patchField) into.*patchField = value;
  });
}

RigStatePatch fullPatch(const RigState& state) {
  RigStatePatch patch;
  forEachRigStateField([&]<typename T>(std::string_view, T RigState::*field,
                                       std::optional<T> RigStatePatch::*patchField) {
    // An optional field that is none in the record still becomes present in the patch, so applying
    // the result clears that field in the target.
    patch.*patchField = state.*field;
  });
  return patch;
}

RigStatePatch identityResetPatch(const RigState& current, std::optional<std::string> linkName) {
  RigStatePatch patch;
  // Derived from the record passed in, so the patch belongs to that record: with id 4, opening
  // gives 5 and, once that is applied, the end of the link gives 6. Two patches made from the same
  // record would share an id.
  patch.connectionId = current.connectionId + 1;
  patch.linkSerial.emplace();
  patch.linkName.emplace(std::move(linkName));
  patch.linkA3 = 0;
  patch.linkFirmware.emplace();
  patch.rigUnit = TempUnit::F;
  patch.tempOffset = 0;
  patch.stats.emplace();
  return patch;
}

namespace {

std::optional<std::string> trimmedName(std::string_view name) {
  constexpr std::string_view space = " \t\n\r\f\v";
  const auto first = name.find_first_not_of(space);
  if (first == std::string_view::npos) return std::nullopt;
  const auto last = name.find_last_not_of(space);
  // A non-blank character exists here, so last is valid. For "  Rig A " first is 2 and last is 6,
  // giving 5 characters.
  return std::string(name.substr(first, last - first + 1));
}

RigStatePatch linkOpenedPatch(const RigState& current, DeviceType type,
                              std::optional<std::string> name) {
  RigStatePatch patch = identityResetPatch(current, std::move(name));
  patch.connected = true;
  patch.deviceType = type;
  // Restarting both counts makes profilesLoaded false and stillConnecting true again, even though
  // the profile from an earlier link stays on record.
  patch.a3ReceivedCount = 0;
  patch.a9ReceivedCount = 0;
  return patch;
}

RigStatePatch linkClosedPatch(const RigState& current) {
  RigStatePatch patch = identityResetPatch(current, std::nullopt);
  patch.connected = false;
  patch.heating = false;
  patch.deviceType.emplace();
  return patch;
}

}  // namespace

RigStatePatch linkOpenedFromChooserPatch(const RigState& current, DeviceType type,
                                         std::string_view chooserName) {
  return linkOpenedPatch(current, type, trimmedName(chooserName));
}

RigStatePatch linkOpenedAutomaticallyPatch(const RigState& current, DeviceType type) {
  RigStatePatch patch = linkOpenedPatch(current, type, std::nullopt);
  patch.postConnectSyncing = true;
  return patch;
}

RigStatePatch linkDroppedPatch(const RigState& current) {
  RigStatePatch patch = linkClosedPatch(current);
  // An automatic link sets this flag on opening, so a drop during the sync has to clear it.
  patch.postConnectSyncing = false;
  return patch;
}

RigStatePatch userDisconnectPatch(const RigState& current) {
  return linkClosedPatch(current);
}

// With no hold time and a reported countdown of 45 this gives 45, for which maxExtensionsFor
// allows (90 - 45) / 10 = 4 extensions.
int sessionLengthAtStart(int holdTime, std::optional<int> reportedCountdown) {
  if (holdTime != 0) return holdTime;
  return reportedCountdown.value_or(0);
}

int maxExtensionsFor(int holdSecs) {
  // Clamping first keeps the arithmetic in range; a negative hold counts as none, and any
  // hold of 90 s or more leaves no room to extend.
  const int hold = std::clamp(holdSecs, 0, 90);
  return (90 - hold) / 10;
}

bool canAddTime(const RigState& state) {
  // A countdown of 80 is the highest that stays within 90 after ten more seconds, the same limit
  // maxExtensionsFor uses.
  return state.heating && state.countdown <= 80 && state.sessionExtend < state.maxExtensions &&
         !state.sessionMaxReached;
}

std::optional<int> linkFirmwareDate(const RigState& state) {
  if (!state.linkFirmware) return std::nullopt;
  return firmwareDate(std::string_view(*state.linkFirmware));
}

bool quickAdjustAvailable(const RigState& state) {
  return state.heating && hasQuickAdjust(linkFirmwareDate(state));
}

std::optional<int> shownTempOffset(const RigState& state) {
  if (!hasQuickAdjust(linkFirmwareDate(state))) return std::nullopt;
  return state.heating ? state.tempOffset : 0;
}

int modeShown(const RigState& state) {
  // Looks up without inserting; a profile that has no entry, as is usual for 0, falls back to
  // heatMode.
  const auto it = state.profileModes.find(state.profile);
  return it != state.profileModes.end() ? it->second : state.heatMode;
}

// Judged by the counters alone, without looking at which profiles profileTemps contains.
bool profilesLoaded(const RigState& state) {
  return state.a9ReceivedCount >= 1 && state.a3ReceivedCount >= 5;
}

bool stillConnecting(const RigState& state) {
  return state.a9ReceivedCount < 1 || state.profile < 1;
}

std::optional<std::string_view> modelName(const RigState& state) {
  if (!state.deviceType) return std::nullopt;
  // Calls the overload for DeviceType, so this is not recursion.
  return modelName(*state.deviceType);
}

}  // namespace trovik::rig
