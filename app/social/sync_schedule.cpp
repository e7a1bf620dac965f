#include "app/social/sync_schedule.h"

#include "community/describe_error.h"

namespace trovik::app {

SyncSchedule::SyncSchedule(Clock& clock, Logger& log, Hooks hooks)
    : log_(log), hooks_(std::move(hooks)), tick_(clock) {}

SyncSchedule::Watched SyncSchedule::watched(const rig::RigState& s) {
  return {.connected = s.connected,
          .connectionId = s.connectionId,
          .stats = s.stats,
          .profilesIn = s.linkA3 >= community::READY_LINK_A3,
          .serial = s.linkSerial,
          .postConnectSyncing = s.postConnectSyncing,
          .curves = s.profileCustomCurves};
}

void SyncSchedule::onPatch(const rig::RigStatePatch&) {
  Watched now = watched(hooks_.state());
  const bool changed = seen_ != now;
  seen_ = std::move(now);
  const bool couldRun = !running_ && hooks_.state().connected && hooks_.communityOn();
  if (changed || couldRun) restart();
}

// An older run is not cancelled mid-call: it sees that it is no longer current before its
// next write and stops there.
void SyncSchedule::restart() {
  const int generation = ++generation_;
  tick_.cancel();
  const rig::RigState& state = hooks_.state();
  running_ = state.connected && hooks_.communityOn();
  if (!running_) return;
  tasks_.spawn(run(generation, state.connectionId));
}

Task<void> SyncSchedule::run(int generation, std::int64_t connectionId) {
  // Community turned off: the sync stops until it is on again.
  if (!hooks_.communityOn()) {
    running_ = false;
    co_return;
  }
  const auto current = [this, generation, connectionId] {
    return generation == generation_ && hooks_.state().connectionId == connectionId;
  };
  ++runs_;
  community::SyncOptions options{.force = false, .stillCurrent = current};
  community::BackendResult<community::SyncOutcome> outcome =
      co_await hooks_.sync(hooks_.state(), std::move(options));
  // Runs that find nothing new (most of them: every watched patch starts one) say nothing.
  if (!outcome.ok() || outcome->synced()) {
    const std::string line =
        outcome.ok() ? std::string("community sync: uploaded")
                     : "community sync failed: " + community::describeError(outcome.error());
    log_.log(line);
    if (hooks_.noted) hooks_.noted(line);
  }
  if (generation != generation_) co_return;
  tick_.start(EVERY, [this, generation, connectionId] {
    if (generation == generation_) tasks_.spawn(run(generation, connectionId));
  });
}

}  // namespace trovik::app
