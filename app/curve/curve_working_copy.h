#pragma once

#include <optional>
#include <set>

#include "core/host_commands.h"
#include "core/preference_store.h"
#include "rig/rig_types.h"

namespace trovik::app {

inline constexpr const char* DEVICE_CURVE_KEY = "switch2_device_curve";
inline constexpr const char* CURVE_LOCK_KEY = "switch2_curve_lock";
// Kept by older versions of the editor; the panel now always opens collapsed.
inline constexpr const char* CURVE_COLLAPSED_KEY = "switch2_curve_collapsed";

// What the curve editor keeps between runs in the preference store: the working curve (a JSON
// list of {tempF, timeSecs}) and the profiles whose curve shape is locked (a JSON object of
// profile number to true). A value that cannot be read counts as absent.
class CurveWorkingCopy {
 public:
  explicit CurveWorkingCopy(PreferenceStore& prefs) : prefs_(prefs) {}

  std::optional<rig::Curve> workingCurve() const;
  void saveWorkingCurve(const rig::Curve& curve);

  // Profiles 1–5 with the shape locked.
  std::set<int> lockedProfiles() const;
  // False (nothing stored) for a profile outside 1–5.
  bool setLocked(int profile, bool locked);
  // {"2": true, ...}: the lock map as the page reads it.
  Json locksJson() const;

  // The panel has opened: a leftover collapsed flag is dropped.
  void panelOpened();

 private:
  PreferenceStore& prefs_;
};

}  // namespace trovik::app
