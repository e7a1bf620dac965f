#pragma once

#include <functional>

#include "rig/rig_state.h"

namespace trovik::app {

// Sees heating sessions end: `heating` going from true to false while the rig stays
// connected. A session cut short by the link dropping in the same change is not one.
class SessionEndWatch {
 public:
  void setListener(std::function<void()> onFinished) { onFinished_ = std::move(onFinished); }
  // Every patch of the rig record, after it is applied.
  void onPatch(const rig::RigStatePatch& patch, const rig::RigState& state);

 private:
  bool wasHeating_ = false;
  std::function<void()> onFinished_;
};

}  // namespace trovik::app
