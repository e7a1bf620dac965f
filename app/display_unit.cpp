#include "app/display_unit.h"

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
  if (!follows || !(startsFollowing || rigChanged) || unit_ == state.rigUnit) return false;
  unit_ = state.rigUnit;
  return true;
}

bool DisplayUnit::choose(rig::TempUnit unit, const rig::RigState& state) {
  unit_ = unit;
  return rig::hasQuickAdjust(rig::linkFirmwareDate(state));
}

}  // namespace trovik::app
