#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/social/pane_activity.h"
#include "community/rig_registry.h"
#include "community/rig_sync.h"
#include "core/clock.h"
#include "core/host_commands.h"
#include "core/task_set.h"
#include "rig/rig_state.h"

namespace trovik::app {

inline constexpr Duration RIGS_NOTICE_FOR{2500};
inline constexpr int SYNC_COOLDOWN_SECONDS = 10;

// The "Rigs & Sync" tab of the profile pane: the manual sync with its cooldown, and "Your
// rigs" with rename, fix stats and remove, under the Social view's one busy mark and error
// line (PaneActivity). Everything the page draws is in toJson(); every change calls the change
// listener.
class RigsPaneModel {
 public:
  struct Deps {
    Clock& clock;
    community::RigRegistry& registry;
    community::RigSync& sync;
    std::function<const rig::RigState&()> state;
    // The claim question for the connected rig, when a manual sync finds it is not the user's.
    std::function<void()> askClaim;
    // The view's busy mark and error line, shared with the account and the friends.
    PaneActivity& activity;
  };

  explicit RigsPaneModel(Deps deps);
  RigsPaneModel(const RigsPaneModel&) = delete;
  RigsPaneModel& operator=(const RigsPaneModel&) = delete;

  void setChangeListener(std::function<void()> listener) { changed_ = std::move(listener); }

  // The profile pane opened: loads the list (a failure goes to the error line, which it
  // leaves as it is otherwise).
  Task<void> load();
  // "Update my stats and profiles"; true when the rig's data went up.
  Task<bool> syncNow();
  Task<void> rename(std::string deviceId, std::string name);
  Task<void> remove(std::string deviceId);
  Task<void> fixStats(std::string deviceId);
  // After every rig patch (the sync button and "Fix stats" follow the connection).
  void onRigChange();

  Json toJson() const;

 private:
  Task<void> reload();
  void showNotice(std::string text);
  void tickCooldown();
  void notifyChanged();

  Deps d_;
  std::function<void()> changed_;
  bool loading_ = false;
  Subscription activityChanges_;
  bool syncing_ = false;
  int cooldown_ = 0;
  std::optional<std::string> fixing_;
  std::optional<std::string> notice_;
  std::vector<community::DeviceEntry> devices_;
  bool connected_ = false;
  std::string connectedType_;
  Timer noticeTimer_;
  Timer cooldownTimer_;
  TaskSet tasks_;
};

}  // namespace trovik::app
