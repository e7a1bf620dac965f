#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "community/backend.h"
#include "community/profile_names.h"
#include "community/rig_registry.h"
#include "core/clock.h"
#include "core/host_commands.h"
#include "core/preference_store.h"
#include "core/subscription.h"
#include "core/task_set.h"
#include "rig/rig_state.h"

namespace trovik::app {

// The names of the connected rig's five profiles, from the account: the cached names show at
// once ("loading"), then the account's ("ready"), or the shown ones stay when the account
// can't be reached ("offline"). No record (the name row hidden) without a signed-in user, a
// rig with a serial, or when the rig is not the user's. Names older than the cache's maximum
// age load again while the rig stays connected, so names saved on another computer arrive.
class ProfileNamesModel {
 public:
  enum class Status { Loading, Ready, Offline };
  enum class Mark { Saving, Saved, Failed };

  struct Deps {
    Clock& clock;
    community::Backend& backend;
    PreferenceStore& prefs;
    community::RigRegistry& registry;
    std::function<const rig::RigState&()> state;
    std::function<bool()> communityOn;
  };

  static constexpr Duration SAVED_MARK{1500};
  static constexpr Duration FAILED_MARK{4000};
  static constexpr const char* NOT_READY = "Profile names can't be saved right now.";

  explicit ProfileNamesModel(Deps deps);
  ProfileNamesModel(const ProfileNamesModel&) = delete;
  ProfileNamesModel& operator=(const ProfileNamesModel&) = delete;

  void setChangeListener(std::function<void()> listener) { changed_ = std::move(listener); }

  // After every rig patch: loads for a new connection or serial, drops a gone connection's.
  void onRigChange();
  // The community switch or its refresh counter changed, or the rig was claimed: loads again.
  void reload();
  // Saves the cleaned name of one slot unless it is the name shown; true when it was stored
  // (or nothing needed storing). Fails with NOT_READY while the names are not ready.
  Task<CommandResult> save(int slot, std::string name);

  // The names while they belong to the connected rig, for the status snapshot.
  std::optional<community::ProfileNames> names() const;
  // {status: "loading"/"ready"/"offline" or null, names: [5 × text or null], mark: {kind:
  // "saving"/"saved"/"failed", slot} or null}
  Json toJson() const;

 private:
  struct Record {
    std::int64_t connectionId = 0;
    std::string deviceId;
    std::string cacheKey;
    community::ProfileNames names;
    Status status = Status::Loading;
  };

  // quiet: a refresh of names already shown, which keeps them on screen meanwhile.
  Task<void> load(std::int64_t connectionId, bool quiet);
  void scheduleRefresh(std::int64_t connectionId);
  bool current(std::int64_t connectionId) const;
  void showMark(Mark mark, int slot);
  void notify();

  Deps d_;
  std::function<void()> changed_;
  std::optional<Record> record_;
  // The connection and serial the last load was started for.
  std::optional<std::pair<std::int64_t, std::string>> loadedFor_;
  int generation_ = 0;
  int saves_ = 0;
  std::optional<std::pair<Mark, int>> mark_;
  Timer markTimer_;
  Timer expiry_;
  Subscription userChanges_;
  TaskSet tasks_;  // last: no task outlives the members above
};

}  // namespace trovik::app
