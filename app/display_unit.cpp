/*
 * Decides which unit temperatures are shown in, taking up the rig's unit while it can be followed,
 * and formats them.
 */
#include "app/display_unit.h"

#include <cmath>

#include "rig/conversions.h"
#include "rig/firmware_date.h"

namespace trovik::app {

namespace {

bool followsRig(const rig::RigState& state) {
  return state.connected && rig::hasQuickAdjust(rig::linkFirmwareDate(state)) &&
         state.a9ReceivedCount > 0;
}

}  // namespace

bool DisplayUnit::onPatch(const rig::RigStatePatch& /*patch*/, const rig::RigState& state) {
  const bool follows = followsRig(state);
  const bool rigChanged = state.rigUnit != lastRigUnit_;
  const bool startsFollowing = follows && !following_;
  following_ = follows;
  lastRigUnit_ = state.rigUnit;
  // The rig's unit is taken up only when following starts or that unit changes, so the user's
  // choice survives other patches. True means the shown unit changed.
  if (!follows || !(startsFollowing || rigChanged) || unit_ == state.rigUnit) return false;
  unit_ = state.rigUnit;
  return true;
}

bool DisplayUnit::choose(rig::TempUnit unit, const rig::RigState& state) {
  unit_ = unit;
  // Reports only whether the firmware has quick adjust; the choice is kept either way.
  return rig::hasQuickAdjust(rig::linkFirmwareDate(state));
}

std::string shownTemperature(int tempF, bool celsius) {
  if (!celsius) return std::to_string(tempF) + "°F";
  // The value comes in half degrees: 482 °F is 250 and prints without a fraction, while 204.5
  // prints as 204 plus ".5".
  const double c = rig::fahrenheitToCelsiusHalf(tempF);
  const auto whole = static_cast<long long>(std::floor(c));
  std::string text = std::to_string(whole);
  if (c != static_cast<double>(whole)) text += ".5";
  return text + "°C";
}

}  // namespace trovik::app
