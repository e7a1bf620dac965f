#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "app/controller_rig.h"
#include "core/clock.h"
#include "core/host_commands.h"
#include "core/task_set.h"

namespace trovik::app {

// Cleaning assist: the rig heats its chamber for cleaning; once it reads 200 °F (however
// long that takes) a 30 s countdown runs, after which the rig is told to stop.
class CleaningAssist {
 public:
  static constexpr int CLEANING_TEMP_F = 200;
  static constexpr int CLEANING_SECONDS = 30;
  static constexpr Duration TICK{1000};
  static constexpr std::string_view WAITING_TEXT = "Heating up… waiting for 200°F";

  enum class Phase { Idle, Heating, Counting };

  CleaningAssist(Clock& clock, ControllerRig& rig);
  CleaningAssist(const CleaningAssist&) = delete;
  CleaningAssist& operator=(const CleaningAssist&) = delete;

  // Called after every change of phase or countdown.
  void setChangeListener(std::function<void()> listener) { listener_ = std::move(listener); }

  // "Start": tells the rig to start cleaning, then waits for 200 °F. A start the rig does
  // not take leaves the assist idle; yields whether it runs.
  Task<bool> start();
  // "Cancel": tells the rig to stop and ends the assist at once.
  Task<void> cancel();
  // Every patch of the rig record, after it is applied.
  void onPatch(const rig::RigStatePatch& patch, const rig::RigState& state);

  // The "cleaning" flag of the automation channels' status snapshot.
  bool running() const { return phase_ != Phase::Idle; }
  Phase phase() const { return phase_; }
  std::optional<int> countdown() const { return countdown_; }
  // {running, phase: "idle"/"heating"/"counting", countdown: seconds or null, status: the
  // waiting text or null}.
  Json toJson() const;

 private:
  void startCountdownWhenHot(int temperature);
  void tick();
  void finish();
  void changed() const;

  Clock& clock_;
  ControllerRig& rig_;
  Phase phase_ = Phase::Idle;
  bool starting_ = false;
  std::uint64_t generation_ = 0;
  std::optional<int> countdown_;
  Timer ticker_;
  std::function<void()> listener_;
  TaskSet stops_;
};

}  // namespace trovik::app
