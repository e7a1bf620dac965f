#pragma once

#include "core/preference_store.h"
#include "rig/rig_state.h"

namespace trovik::app {

inline constexpr const char* SESSIONS_DONE_KEY = "switch2_sessions_done";

// Counts heating sessions seen ending, kept in the preferences as decimal text (a missing
// or unreadable value counts as 0).
class SessionCounter {
 public:
  explicit SessionCounter(PreferenceStore& prefs) : prefs_(prefs) {}

  int count() const;
  // Feeds one rig update (its patch and the record after it). Returns true when a session
  // ended with it: heating fell while the rig stays connected. A session cut short by a
  // link drop in the same update is not counted.
  bool take(const rig::RigStatePatch& patch, const rig::RigState& state);

 private:
  PreferenceStore& prefs_;
  bool wasHeating_ = false;
};

}  // namespace trovik::app
