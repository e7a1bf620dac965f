#pragma once

#include <functional>

#include "community/rig_sync.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/task_set.h"
#include "rig/rig_state.h"

namespace trovik::app {

// The automatic community sync of the connected rig: at once, then every 300 s, and again at
// once whenever the link, its counters, its profile curves or the registry change. A run is
// current while no newer run started and the connection is the one it started on; failures
// are only logged.
class SyncSchedule {
 public:
  static constexpr Duration EVERY{300'000};

  struct Hooks {
    std::function<bool()> communityOn;
    std::function<const rig::RigState&()> state;
    std::function<Task<community::BackendResult<community::SyncOutcome>>(rig::RigState,
                                                                         community::SyncOptions)>
        sync;
    // Told each upload and each failure in a line ("community sync: uploaded"); may be empty.
    std::function<void(const std::string&)> noted;
  };

  SyncSchedule(Clock& clock, Logger& log, Hooks hooks);
  SyncSchedule(const SyncSchedule&) = delete;
  SyncSchedule& operator=(const SyncSchedule&) = delete;

  // After every rig patch: a change of a field the sync depends on starts it over; so does
  // any patch while the sync is not running but could (community was turned on).
  void onPatch(const rig::RigStatePatch& patch);
  // The registry changed (a rig was claimed) or community was turned on or off.
  void restart();
  int runs() const { return runs_; }

 private:
  Task<void> run(int generation, std::int64_t connectionId);

  Logger& log_;
  Hooks hooks_;
  int generation_ = 0;
  // A run is going or its next one is due.
  bool running_ = false;
  int runs_ = 0;
  Timer tick_;
  TaskSet tasks_;  // last: no run outlives the members above
};

}  // namespace trovik::app
