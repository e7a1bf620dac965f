#pragma once

#include <cstdint>
#include <map>

#include "core/clock.h"
#include "core/preference_store.h"

namespace trovik::app {

constexpr int DEFAULT_HOLD_SECONDS = 30;
constexpr int MIN_HOLD_DURATION = 15;
constexpr int MAX_HOLD_DURATION = 90;

// The user's own per-profile session length ("hold time"), kept beside the rig's values and
// stored as a JSON map under switch2_hold_durations.
class HoldDurations {
 public:
  HoldDurations(PreferenceStore& prefs, Clock& clock);

  // Reads the stored map; without one, the older single value serves all five profiles.
  void load();
  const std::map<int, int>& map() const { return map_; }
  // The profile's entry, or 30 without one.
  int valueFor(int profile) const;
  // A change made by the user (or the command set): remembered, stored at once.
  void updateLocal(int profile, int seconds);
  // Takes the rig's reported hold times of 15–90 s, except for profiles the user changed
  // less than 5 s ago. Returns whether anything was taken (and stored).
  bool takeReported(const std::map<int, int>& profileHoldTimes);

 private:
  void store();

  PreferenceStore& prefs_;
  Clock& clock_;
  std::map<int, int> map_;
  std::map<int, std::int64_t> lastLocalEdit_;
};

}  // namespace trovik::app
