#pragma once

#include <functional>

#include "app/rig_claim.h"
#include "app/rigs_pane_model.h"
#include "app/sync_schedule.h"
#include "community/backend.h"
#include "community/rig_registry.h"
#include "community/rig_sync.h"
#include "core/command_table.h"
#include "core/log.h"
#include "core/preference_store.h"
#include "rig/rig_state.h"

namespace trovik::app {

// The user's rigs on the account, as the window runs them: the registry and the sync, the
// automatic sync's schedule, the claim question and the "Rigs & Sync" tab, offered to the
// page as the rigs_* and claim_* commands and the events "rigs:state" and "claim:state".
class RigCommunity {
 public:
  struct Deps {
    Clock& clock;
    Logger& log;
    PreferenceStore& prefs;
    community::Backend& backend;
    std::function<const rig::RigState&()> state;
    std::function<bool()> communityOn;
    std::function<bool()> supportOpen;
  };

  explicit RigCommunity(Deps deps);
  RigCommunity(const RigCommunity&) = delete;
  RigCommunity& operator=(const RigCommunity&) = delete;

  void registerCommands(CommandTable& table);
  // After every rig patch.
  void onPatch(const rig::RigStatePatch& patch);
  // Community was turned on or off: the automatic sync starts over (or stops).
  void communityChanged();
  // The support prompt opened or closed: the claim question waits for it.
  void supportChanged() { claim_.notifyChanged(); }
  // After sign-out and account deletion.
  void clearSyncState() { sync_.clearSyncState(); }

  community::RigRegistry& registry() { return registry_; }
  community::RigSync& sync() { return sync_; }
  RigClaim& claim() { return claim_; }
  RigsPaneModel& pane() { return pane_; }

 private:
  void claimed(std::int64_t connectionId);

  Deps d_;
  community::RigRegistry registry_;
  community::RigSync sync_;
  SyncSchedule schedule_;
  RigClaim claim_;
  RigsPaneModel pane_;
  TaskSet tasks_;  // last: no task outlives the members above
};

}  // namespace trovik::app
