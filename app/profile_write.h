#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/controller_rig.h"
#include "app/hold_durations.h"
#include "core/clock.h"
#include "core/task.h"

namespace trovik::app {

// One whole profile to write into slot `profile` (1–5).
struct ProfileWrite {
  int profile = 0;
  int tempF = 0;
  int mode = 0;  // a heat-mode code
  int holdSeconds = 0;
  std::optional<rig::Curve> curve;  // written only for Custom
};

using ProgressFn = std::function<void(const std::string& text)>;

inline constexpr Duration PROFILE_STEP_WAIT{300};
inline constexpr Duration PROFILE_CURVE_WAIT{500};
inline constexpr Duration PROFILE_CHECK_WAIT{300};
inline constexpr int PROFILE_CHECKS = 10;

// Writes temperature, mode, hold time and (for Custom with a curve) the curve of one profile,
// with waits between the writes, then checks up to ten times, 300 ms apart, that the record
// shows what was written: the rig's reports overwrite the optimistic values when it kept
// something else. A refused write ends it with false; earlier writes are not undone. The
// hold time is also kept as the user's hold duration for that profile. Progress texts go to
// `progress`. The clock, rig and hold durations must outlive the task.
Task<bool> writeProfileAndVerify(Clock& clock, ControllerRig& rig, HoldDurations& holds,
                                 ProfileWrite write, ProgressFn progress = {});

}  // namespace trovik::app
