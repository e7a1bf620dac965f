#pragma once

#include <functional>

#include "app/social/pane_activity.h"
#include "app/social/profile_names_model.h"
#include "app/social/rig_claim.h"
#include "app/social/rigs_pane_model.h"
#include "app/social/sync_schedule.h"
#include "community/backend.h"
#include "community/rig_registry.h"
#include "community/rig_sync.h"
#include "core/command_table.h"
#include "core/log.h"
#include "core/preference_store.h"
#include "rig/rig_state.h"

namespace trovik::app {

// The user's rigs on the account, as the window runs them: the registry and the sync, the
// automatic sync's schedule, the claim question, the "Rigs & Sync" tab and the connected rig's
// profile names, offered to the page as the rigs_*, claim_* and profile_name* commands and the
// events "rigs:state", "claim:state" and "profile_names:state".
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
    // The Social view's busy mark and error line, which "Rigs & Sync" shares.
    PaneActivity& activity;
    // Told each sync's outcome in a line, for the diagnostics' history; may be empty.
    std::function<void(const std::string&)> noteSync = {};
  };

  explicit RigCommunity(Deps deps);
  RigCommunity(const RigCommunity&) = delete;
  RigCommunity& operator=(const RigCommunity&) = delete;

  void registerCommands(CommandTable& table);
  // After every rig patch.
  void onPatch(const rig::RigStatePatch& patch);
  // The shell's community switch and refresh counter: each change loads the names again, and
  // turning the switch on or off starts the automatic sync over (or stops it).
  void communityRefresh(bool on, std::int64_t refresh);
  // The support prompt opened or closed: the claim question waits for it.
  void supportChanged() { claim_.notifyChanged(); }
  // After sign-out and account deletion.
  void clearSyncState() { sync_.clearSyncState(); }

  community::RigRegistry& registry() { return registry_; }
  community::RigSync& sync() { return sync_; }
  RigClaim& claim() { return claim_; }
  RigsPaneModel& pane() { return pane_; }
  ProfileNamesModel& names() { return names_; }

 private:
  void communityChanged();
  void claimed(std::int64_t connectionId);

  Deps d_;
  community::RigRegistry registry_;
  community::RigSync sync_;
  SyncSchedule schedule_;
  RigClaim claim_;
  RigsPaneModel pane_;
  ProfileNamesModel names_;
  std::optional<std::pair<bool, std::int64_t>> refreshSeen_;
  TaskSet tasks_;  // last: no task outlives the members above
};

}  // namespace trovik::app
