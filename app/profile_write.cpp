/*
 * Writes a profile's parts one after another, each awaited and followed by a pause, and stops at
 * the first refusal. It then polls the rig's record until temperature, mode and hold time equal
 * the values sent, or the checks run out.
 */
#include "app/profile_write.h"

#include <algorithm>

#include "rig/conversions.h"

namespace trovik::app {

namespace {

// A profile absent from one of the three maps counts as a mismatch, not as a zero.
bool recordShows(const rig::RigState& s, int profile, int tempF, int mode, int hold) {
  const auto has = [profile](const std::map<int, int>& map, int value) {
    auto it = map.find(profile);
    return it != map.end() && it->second == value;
  };
  return has(s.profileTemps, tempF) && has(s.profileModes, mode) && has(s.profileHoldTimes, hold);
}

}  // namespace

Task<bool> writeProfileAndVerify(Clock& clock, ControllerRig& rig, HoldDurations& holds,
                                 ProfileWrite write, ProgressFn progress) {
  const auto report = [&progress](const std::string& text) {
    if (progress) progress(text);
  };
  const int n = write.profile;
  const std::string slot = std::to_string(n);
  // Clamped once, up front, so the final check compares with the value really sent; compared with
  // an out-of-range request, a good write would look failed.
  const int tempF = std::clamp(write.tempF, rig::MIN_TEMP_F, rig::MAX_TEMP_F);
  const int hold = std::clamp(write.holdSeconds, 0, rig::MAX_HOLD_SECONDS);

  report("Writing profile " + slot + " temp...");
  const bool tempWritten = co_await rig.setProfileTemperature(n, tempF);
  if (!tempWritten) co_return false;

  co_await sleepFor(clock, PROFILE_STEP_WAIT);
  report("Writing profile " + slot + " mode...");
  const bool modeWritten = co_await rig.setProfileMode(n, write.mode);
  if (!modeWritten) co_return false;

  co_await sleepFor(clock, PROFILE_STEP_WAIT);
  report("Writing profile " + slot + " hold time...");
  const bool holdWritten = co_await rig.setHoldTime(hold, n);
  // Leaving here keeps a refused hold time out of the user's stored durations.
  if (!holdWritten) co_return false;
  // Kept as written: the field's 15 s floor is the field's rule, not the profile's.
  holds.updateLocal(n, hold);
  co_await sleepFor(clock, PROFILE_STEP_WAIT);

  if (write.curve && !write.curve->empty() && write.mode == rig::HEAT_MODE_CUSTOM) {
    report("Writing profile " + slot + " curve...");
    const bool curveWritten = co_await rig.setProfileCustomCurve(n, *write.curve);
    if (!curveWritten) co_return false;
    co_await sleepFor(clock, PROFILE_CURVE_WAIT);
  }

  report("Verifying profile " + slot + "...");
  // Each round waits before it looks, so the earliest success comes after 300 ms and failure after
  // about 3 s; the record is read anew each time.
  for (int check = 0; check < PROFILE_CHECKS; ++check) {
    co_await sleepFor(clock, PROFILE_CHECK_WAIT);
    if (recordShows(rig.state(), n, tempF, write.mode, hold)) co_return true;
  }
  co_return false;
}

}  // namespace trovik::app
