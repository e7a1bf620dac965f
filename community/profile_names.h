#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "community/backend.h"
#include "core/host_commands.h"
#include "core/preference_store.h"
#include "core/task.h"

namespace trovik::community {

// Names of a rig's five profiles, slots 1 to 5; none where a slot has no name.
using ProfileNames = std::vector<std::optional<std::string>>;

inline constexpr int PROFILE_NAME_MAX = 20;
inline constexpr const char* PROFILE_NAMES_CACHE_PREFIX = "switch2_profile_names_";
// The cache keys written so far (JSON array), so that they can all be removed: the preference
// store cannot list its keys. It shares the prefix, so it goes with them.
inline constexpr const char* PROFILE_NAMES_CACHE_INDEX = "switch2_profile_names_index";
// How long cached names count as current; older ones still show while the current ones load.
inline constexpr std::int64_t PROFILE_NAMES_CACHE_MAX_AGE_MS = 300'000;

// Control characters and bidirectional embedding, override and isolate characters out (white
// space ones become a space), runs of white space as one space, trimmed, at most 20 code
// points, trimmed again. Empty means "no name". Invalid UTF-8 sequences are dropped.
std::string sanitizeProfileName(const std::string& name);
// Five entries from any stored value: a non-list gives five empty entries; entry i is the
// list's entry i when it is a non-empty text.
ProfileNames normalizeProfileNames(const Json& value);
// The slot's name (slots 1–5), or none.
std::optional<std::string> profileNameFor(const ProfileNames& names, int slot);
// The name, or "Profile {slot}".
std::string profileNameDisplay(const ProfileNames& names, int slot);

// "switch2_profile_names_<type>_s_<serial>" or "..._n_<name>" (both trimmed); none without
// either.
std::optional<std::string> profileNamesCacheKey(const std::string& deviceType,
                                                const std::string& serial, const std::string& name);

struct CachedProfileNames {
  std::string deviceId;
  ProfileNames names;
  std::string cacheKey;
  // When the names were read from or written to the backend; 0 when unknown.
  std::int64_t savedAtMs = 0;
};

// None for a missing or unreadable entry.
std::optional<CachedProfileNames> readCachedProfileNames(const PreferenceStore& prefs,
                                                         const std::string& cacheKey);
void writeCachedProfileNames(PreferenceStore& prefs, const CachedProfileNames& cached);
// Removes every cached names entry (after sign-out, account deletion, removing a rig and
// fixing its stats).
void clearProfileNameCache(PreferenceStore& prefs);
// Cached names older than the maximum age (or of unknown age) are to be loaded again.
bool profileNamesCacheExpired(const CachedProfileNames& cached, std::int64_t nowMs);

// The names stored for the user's rig `deviceId`, written to the cache under `cacheKey`.
Task<BackendResult<CachedProfileNames>> loadProfileNames(Backend& backend, PreferenceStore& prefs,
                                                         std::string deviceId, std::string cacheKey,
                                                         std::int64_t nowMs);
// Stores the sanitised name of one slot (an empty one clears it) and answers the stored name;
// the cache under `cacheKey` takes it when it holds the same rig.
Task<BackendResult<std::optional<std::string>>> saveProfileName(Backend& backend,
                                                                PreferenceStore& prefs,
                                                                std::string deviceId,
                                                                std::string cacheKey, int slot,
                                                                std::string name);

Json toJson(const ProfileNames& names);

}  // namespace trovik::community
