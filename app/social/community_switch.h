#pragma once

#include "community/accounts.h"
#include "core/preference_store.h"

namespace trovik::app {

inline constexpr const char* SOCIAL_ENABLED_KEY = "switch2_social_enabled";
inline constexpr const char* SOCIAL_AUTH_KEY = "switch2_social_auth";
// Written by the account at every identity load.
inline constexpr const char* SETTINGS_SYNC_KEY = community::SETTINGS_SYNC_MIRROR_KEY;

// Community features count as on when the user turned them on ("1") or an account session
// is stored (a sign-in that failed half-way still leaves one).
inline bool readCommunityOn(const PreferenceStore& prefs) {
  return prefs.get(SOCIAL_ENABLED_KEY) == std::optional<std::string>("1") ||
         prefs.get(SOCIAL_AUTH_KEY).has_value();
}

}  // namespace trovik::app
