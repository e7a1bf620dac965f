#pragma once

#include <string>

#include "rig/rig_state.h"

namespace trovik::app {

// The unit temperatures are shown and typed in on the controller screen and in the curve
// editor: °F at every start, chosen by the user, and following the rig's own display unit
// on firmware with quick adjust once the rig has sent a status report.
class DisplayUnit {
 public:
  rig::TempUnit unit() const { return unit_; }
  // Every patch of the rig record, after it is applied. Yields whether the unit changed.
  bool onPatch(const rig::RigStatePatch& patch, const rig::RigState& state);
  // The user pressed "°F" or "°C". Yields whether the rig's own unit is to be set as well
  // (only firmware with quick adjust has one).
  bool choose(rig::TempUnit unit, const rig::RigState& state);

 private:
  rig::TempUnit unit_ = rig::TempUnit::F;
  bool following_ = false;
  rig::TempUnit lastRigUnit_ = rig::TempUnit::F;
};

// A temperature as shown: whole °F, or °C to the half degree ("204.5"), with its unit mark.
std::string shownTemperature(int tempF, bool celsius);

}  // namespace trovik::app
