#include "app/controller/cleaning_assist.h"

#include "app/controller/next_turn.h"

namespace trovik::app {

namespace {

const char* phaseName(CleaningAssist::Phase phase) {
  switch (phase) {
    case CleaningAssist::Phase::Idle:
      return "idle";
    case CleaningAssist::Phase::Heating:
      return "heating";
    case CleaningAssist::Phase::Counting:
      return "counting";
  }
  return "idle";
}

}  // namespace

CleaningAssist::CleaningAssist(Clock& clock, ControllerRig& rig)
    : clock_(clock), rig_(rig), ticker_(clock) {}

Task<bool> CleaningAssist::start() {
  if (running() || starting_) co_return false;
  starting_ = true;
  const std::uint64_t generation = ++generation_;
  const bool started = co_await rig_.startClean();
  starting_ = false;
  // A Cancel pressed while the start was on its way wins.
  if (!started || generation != generation_) co_return false;
  phase_ = Phase::Heating;
  countdown_.reset();
  changed();
  // The chamber may already be hot; later readings arrive through onPatch.
  startCountdownWhenHot(rig_.state().temperature);
  co_return true;
}

Task<void> CleaningAssist::cancel() {
  ++generation_;
  ticker_.cancel();
  phase_ = Phase::Idle;
  countdown_.reset();
  changed();
  const bool stopped = co_await rig_.stopClean();
  (void)stopped;  // the rig service logs a failed write
}

void CleaningAssist::onPatch(const rig::RigStatePatch& patch, const rig::RigState& state) {
  if (patch.temperature) startCountdownWhenHot(state.temperature);
}

void CleaningAssist::startCountdownWhenHot(int temperature) {
  if (phase_ != Phase::Heating || temperature < CLEANING_TEMP_F) return;
  phase_ = Phase::Counting;
  countdown_ = CLEANING_SECONDS;
  ticker_.start(TICK, [this] { tick(); });
  changed();
}

void CleaningAssist::tick() {
  if (phase_ != Phase::Counting || !countdown_) return;
  *countdown_ -= 1;
  if (*countdown_ > 0) {
    ticker_.start(TICK, [this] { tick(); });
    changed();
    return;
  }
  finish();
}

// At 0 the rig is told to stop and the dialog returns to its idle buttons in the same step.
void CleaningAssist::finish() {
  phase_ = Phase::Idle;
  countdown_.reset();
  changed();
  stops_.spawn(onNextTurn(clock_, rig_.stopClean()));
}

void CleaningAssist::changed() const {
  if (listener_) listener_();
}

Json CleaningAssist::toJson() const {
  return {{"running", running()},
          {"phase", phaseName(phase_)},
          {"countdown", countdown_ ? Json(*countdown_) : Json(nullptr)},
          {"status", phase_ == Phase::Heating ? Json(std::string(WAITING_TEXT)) : Json(nullptr)}};
}

}  // namespace trovik::app
