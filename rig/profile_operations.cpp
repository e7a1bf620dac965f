// The profile side of RigService: switching profiles, temperatures, heat modes, hold times
// and custom curves, each patched optimistically, persisted where the store keeps it, and
// written to the rig.
#include <algorithm>

#include "rig/conversions.h"
#include "rig/curves.h"
#include "rig/frames.h"
#include "rig/profile_store.h"
#include "rig/rig_service.h"

namespace trovik::rig {
namespace {

// Works on a copy, so state_ itself changes only when updateState() gets the patch. An existing
// entry is replaced, a new key added.
template <typename Map, typename Value>
Map with(Map map, int key, Value value) {
  map[key] = std::move(value);
  return map;
}

}  // namespace

Task<bool> RigService::setProfile(int profile) {
  RigStatePatch patch;
  patch.profile = profile;
  // A missing or zero temperature leaves targetTemp out of the patch, and a missing mode leaves
  // heatMode out.
  if (auto it = state_.profileTemps.find(profile); it != state_.profileTemps.end() && it->second)
    patch.targetTemp = it->second;
  if (auto it = state_.profileModes.find(profile); it != state_.profileModes.end())
    patch.heatMode = it->second;
  auto curve = state_.profileCustomCurves.find(profile);
  // Set in either case, so that an empty curve replaces the one of the profile just left.
  patch.customCurve = curve != state_.profileCustomCurves.end() ? curve->second : Curve{};
  updateState(patch);
  // Stamped before the write, so code that runs while this coroutine waits already sees the new
  // time.
  profileChangedAt_ = clock_.nowMs();
  // The switch travels in byte 3 of the control frame.
  const B9Overrides overrides{.profile = profile};
  const bool ok = co_await writeB9(state_.heating, state_.sessionExtend, overrides);
  co_return ok;
}

// Only sends a frame and leaves the state alone; the setters below patch it first. Without a
// profile it takes the active one.
Task<bool> RigService::writeTempPacket(int tempF, std::optional<int> profile) {
  return write(profileTemperatureFrame(profile.value_or(activeProfile()),
                                       std::clamp(tempF, MIN_TEMP_F, MAX_TEMP_F)));
}

Task<bool> RigService::setTemperature(int tempF) {
  const int t = std::clamp(tempF, MIN_TEMP_F, MAX_TEMP_F);
  RigStatePatch patch;
  patch.targetTemp = t;
  updateState(patch);
  // profileTemps follows the rig's A3 answer.
  co_return co_await writeTempPacket(t);
}

Task<bool> RigService::setProfileTemperature(int profile, int tempF) {
  // Checked before the patch, so a refused number changes neither state nor store.
  if (profile < 1 || profile > 5) {
    log_.log("Profile must be 1-5");
    co_return false;
  }
  const int t = std::clamp(tempF, MIN_TEMP_F, MAX_TEMP_F);
  RigStatePatch patch;
  patch.profileTemps = with(state_.profileTemps, profile, t);
  if (profile == activeProfile()) patch.targetTemp = t;
  updateState(patch);
  persistTemps();
  co_return co_await writeTempPacket(t, profile);
}

Task<bool> RigService::setHeatMode(int code) {
  // Read once, so the stored entry and the frame name the same profile.
  const int q = activeProfile();
  RigStatePatch patch;
  patch.heatMode = code;
  patch.profileModes = with(state_.profileModes, q, code);
  updateState(patch);
  persistModes();
  modeChangedAt_ = clock_.nowMs();
  Bytes frame = heatModeFrame(q, code);
  const bool ok = co_await write(std::move(frame));
  co_return ok;
}

Task<bool> RigService::setProfileMode(int profile, int code) {
  RigStatePatch patch;
  patch.profileModes = with(state_.profileModes, profile, code);
  if (profile == activeProfile()) patch.heatMode = code;
  updateState(patch);
  modeChangedAt_ = clock_.nowMs();
  Bytes frame = heatModeFrame(profile, code);
  const bool ok = co_await write(std::move(frame));
  co_return ok;
}

// The clamped value goes to state and rig alike: -5 becomes 0. A missing profile means the active
// one, and holdTime changes only for that one.
Task<bool> RigService::setHoldTime(int seconds, std::optional<int> profile) {
  const int s = std::clamp(seconds, 0, MAX_HOLD_SECONDS);
  const int p = profile.value_or(activeProfile());
  RigStatePatch patch;
  patch.profileHoldTimes = with(state_.profileHoldTimes, p, s);
  if (p == activeProfile()) patch.holdTime = s;
  updateState(patch);
  persistHoldTimes();
  Bytes frame = holdTimeFrame(p, s);
  const bool ok = co_await write(std::move(frame));
  co_return ok;
}

// Not a coroutine itself: the active profile is read at the call, not when the task runs.
Task<bool> RigService::setCustomCurve(Curve points) {
  return setProfileCustomCurve(activeProfile(), std::move(points));
}

Task<bool> RigService::setProfileCustomCurve(int profile, Curve points) {
  // One cut list serves both state and rig, and its at most six points fit the two frames. Of
  // eight points with the first at 200 °F and the rest above 250 °F, points 2 to 7 stay.
  Curve kept = keptCurvePoints(points);
  RigStatePatch patch;
  patch.profileCustomCurves = with(state_.profileCustomCurves, profile, kept);
  if (profile == activeProfile()) {
    patch.heatMode = HEAT_MODE_CUSTOM;
    patch.customCurve = kept;
  }
  updateState(patch);
  persistCurves();
  co_return co_await writeCurve(profile, std::move(kept));
}

// All three frames are built before the first wait. The returned result is that of the last frame;
// the first two results are dropped and do not stop the sequence.
Task<bool> RigService::writeCurve(int profile, Curve kept) {
  // The rig takes the mode, then each half of the curve, with a pause between the frames.
  auto [first, second] = curveFrames(profile, kept);
  Bytes mode = heatModeFrame(profile, HEAT_MODE_CUSTOM);
  (void)co_await write(std::move(mode));
  co_await sleepFor(clock_, FRAME_GAP);
  (void)co_await write(std::move(first));
  co_await sleepFor(clock_, FRAME_GAP);
  co_return co_await write(std::move(second));
}

}  // namespace trovik::rig
