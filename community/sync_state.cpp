/*
 * Removes the per-model keys, such as "switch2_social_last_payload_switch2", and then the claimed
 * rigs, which have one key for both models.
 */
#include "community/sync_state.h"

#include <string>

namespace trovik::community {

void clearSyncState(PreferenceStore& prefs) {
  for (const char* type : {"switch2", "switchgo"}) {
    prefs.remove(std::string(LAST_PAYLOAD_KEY) + "_" + type);
    prefs.remove(std::string(LAST_SYNC_KEY) + "_" + type);
  }
  prefs.remove(CLAIMED_RIGS_KEY);
}

}  // namespace trovik::community
