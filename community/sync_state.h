#pragma once

#include "core/preference_store.h"

namespace trovik::community {

// What this device remembers of the account's sync: per rig model, the last uploaded
// summary and its time; and the rigs claimed on the account.
inline constexpr const char* LAST_PAYLOAD_KEY = "switch2_social_last_payload";
inline constexpr const char* LAST_SYNC_KEY = "switch2_social_last_sync";
inline constexpr const char* CLAIMED_RIGS_KEY = "switch2_claimed_rigs";

// Forgets it all, so another account (or this one after a rig was removed or repaired)
// starts afresh. Runs after sign-out, account deletion, removing a rig and fixing its stats.
void clearSyncState(PreferenceStore& prefs);

}  // namespace trovik::community
