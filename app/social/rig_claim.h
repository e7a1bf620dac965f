#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "community/backend.h"
#include "community/rig_registry.h"
#include "core/clock.h"
#include "core/host_commands.h"
#include "core/task_set.h"
#include "rig/rig_state.h"

namespace trovik::app {

// "Is this your rig?": asked once per connection of a signed-in user's rig that is neither
// theirs nor ignored, and whenever a manual sync finds the rig is not theirs. It closes by
// itself when the link goes, and stays out of sight while the support prompt is up. A check
// that failed is not repeated on the rig's next report (one comes every 500 ms): it waits for
// the account to change, or for a backend failure, a delay that doubles each time.
class RigClaim {
 public:
  static constexpr Duration RETRY_FIRST{10'000};
  static constexpr Duration RETRY_MAX{300'000};

  struct Hooks {
    std::function<bool()> communityOn;
    std::function<const rig::RigState&()> state;
    std::function<bool()> supportOpen;
    // After "Yes" succeeded: the registry changed, and the connection it was asked on.
    std::function<void(std::int64_t connectionId)> claimed;
    std::function<void()> changed;
  };

  RigClaim(Clock& clock, community::Backend& backend, community::RigRegistry& registry,
           Hooks hooks);
  RigClaim(const RigClaim&) = delete;
  RigClaim& operator=(const RigClaim&) = delete;

  void setChangeListener(std::function<void()> listener) { hooks_.changed = std::move(listener); }

  // After every rig patch.
  void onRigChange();
  // The account may have changed (signed in, the Social view was left): a check that found
  // nobody signed in or failed runs again now.
  void retryNow();
  // Opens the question for the connected rig (also when it is ignored).
  void ask();
  // "Yes": registers the rig; on failure the question stays open.
  Task<void> yes();
  // "No" (and Escape): not asked again in this run. "Don't ask for this rig": never again.
  void no(bool forever);

  // Open and not waiting for the support prompt.
  bool visible() const { return open_ && !(hooks_.supportOpen && hooks_.supportOpen()); }
  // {open, name, busy}
  Json toJson() const;
  void notifyChanged();

 private:
  Task<void> consider(std::int64_t connectionId);
  // The check for this connection failed: again when the account changes, or after the
  // backoff when the backend failed.
  void retryLater(std::int64_t connectionId, bool backOff);
  void close();

  community::Backend& backend_;
  community::RigRegistry& registry_;
  Hooks hooks_;
  // The connection the automatic question was started for.
  std::optional<std::int64_t> consideredFor_;
  // The connection whose check failed and waits for another try.
  std::optional<std::int64_t> failedFor_;
  Duration backoff_ = RETRY_FIRST;
  Timer retry_;
  bool open_ = false;
  bool busy_ = false;
  std::int64_t openFor_ = 0;
  std::optional<community::ReadyLink> link_;
  TaskSet tasks_;
};

}  // namespace trovik::app
