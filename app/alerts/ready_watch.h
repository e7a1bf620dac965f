#pragma once

#include <cstdint>
#include <optional>

#include "rig/rig_state.h"

namespace trovik::app {

// How close to the session's target the chamber must come to count as ready: one quick-adjust
// step. The rig holds its chamber within a few degrees of the target once there, and a
// simulated rig lands on it exactly.
inline constexpr int READY_TOLERANCE_F = 5;

// What one rig update asks for: "Ready" at the session's target (°F), "Charged", or neither.
struct ReadyNotice {
  std::optional<int> readyAtF;
  bool charged = false;
  bool operator==(const ReadyNotice&) const = default;
};

// Watches the rig for the two moments worth a notification: a session's chamber first
// reaching the session's target, once per session, and charging ending at 100 %. A session
// counts only when its start was seen on this connection, so one that a link drop cut off
// (and the rig still heating when the link comes back) gives no "Ready"; a disconnect is not
// the end of a charge either.
class ReadyWatch {
 public:
  ReadyNotice check(const rig::RigState& state);

 private:
  std::int64_t connectionId_ = -1;
  bool heatingSeen_ = false;   // the last update's heating flag on this connection
  bool sessionArmed_ = false;  // a session started on this connection, not yet ready
  bool chargingSeen_ = false;  // the last update's charging flag on this connection
  bool chargedShown_ = false;  // already told for this charge
};

}  // namespace trovik::app
