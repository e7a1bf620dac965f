#pragma once

#include <map>

#include "core/log.h"
#include "core/preference_store.h"
#include "rig/rig_types.h"

namespace trovik::rig {

// The four profile maps kept between runs, each a JSON object keyed by the profile number as
// decimal text: {"1":480,"2":500}, {"1":161}, {"1":30} and
// {"2":[{"tempF":400,"timeSecs":0},{"tempF":450,"timeSecs":15}]}.
inline constexpr const char* PROFILE_TEMPS_KEY = "switch2_profile_temps";
inline constexpr const char* PROFILE_MODES_KEY = "switch2_profile_modes";
inline constexpr const char* PROFILE_HOLD_TIMES_KEY = "switch2_profile_hold_times";
inline constexpr const char* PROFILE_CUSTOM_CURVES_KEY = "switch2_profile_custom_curves";

using ProfileValues = std::map<int, int>;
using ProfileCurves = std::map<int, Curve>;

struct ProfileData {
  ProfileValues modes;
  ProfileCurves curves;
  ProfileValues temps;
  ProfileValues holdTimes;
  bool operator==(const ProfileData&) const = default;
};

// Reads modes, curves (without points below 250 °F), temperatures and hold times, in this
// order. The first value that cannot be read is logged as "Failed to load profile data: …"
// and ends the load: the maps read before it are kept, the rest stay empty.
ProfileData loadProfileData(const PreferenceStore& store, Logger& log);

// Each save writes the whole map; a store that refuses the write skips it.
void saveProfileValues(PreferenceStore& store, const char* key, const ProfileValues& values);
void saveProfileCurves(PreferenceStore& store, const ProfileCurves& curves);

}  // namespace trovik::rig
