#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "community/rig_registry.h"
#include "community/rig_sync.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/task_set.h"
#include "rig/rig_state.h"

namespace trovik::app {

// The automatic community sync of the connected rig: at once, then every 300 s, and again at
// once whenever the link, its counters, its profile curves or the registry change. A run is
// current while no newer run started and the connection is the one it started on; failures
// are only logged. A connected rig reports every 500 ms and each report repeats fields that
// did not change, so a change is a value that differs from the last one seen, never a field
// being present in a patch.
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

  // After every rig patch: a changed value the sync depends on starts it over; so does any
  // patch while the sync is not running but could (community was turned on).
  void onPatch(const rig::RigStatePatch& patch);
  // The registry changed (a rig was claimed) or community was turned on or off.
  void restart();
  int runs() const { return runs_; }

 private:
  // What a run depends on. The profile reports are counted on the link, but only whether
  // enough arrived matters here.
  struct Watched {
    bool connected = false;
    std::int64_t connectionId = 0;
    std::optional<rig::RigStats> stats;
    bool profilesIn = false;
    std::optional<std::string> serial;
    bool postConnectSyncing = false;
    std::map<int, rig::Curve> curves;
    bool operator==(const Watched&) const = default;
  };
  static Watched watched(const rig::RigState& state);

  Task<void> run(int generation, std::int64_t connectionId);

  Logger& log_;
  Hooks hooks_;
  std::optional<Watched> seen_;
  int generation_ = 0;
  // A run is going or its next one is due.
  bool running_ = false;
  int runs_ = 0;
  Timer tick_;
  TaskSet tasks_;  // last: no run outlives the members above
};

}  // namespace trovik::app
