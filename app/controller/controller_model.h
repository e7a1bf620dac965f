#pragma once

#include <functional>
#include <optional>

#include "app/controller/cleaning_assist.h"
#include "app/controller/hold_time_control.h"
#include "app/controller/session_end_watch.h"
#include "app/controller/share_import.h"
#include "app/controller_rig.h"
#include "app/display_unit.h"
#include "app/hold_durations.h"
#include "app/profile_write.h"
#include "core/command_table.h"

namespace trovik::app {

// The controller screen's model: hold time, cleaning assist, display unit, finished
// sessions, profile write-and-verify and the Share profiles dialog's import, over the one
// rig and the user's hold durations. It publishes "controller:state" whenever what it shows
// changes, "share:progress" during an import and "profile:progress" during a profile write.
class ControllerModel {
 public:
  struct Hooks {
    std::function<bool()> stealth;  // Advanced Stealth is on: Fire starts with stealthFire
  };

  ControllerModel(Clock& clock, ControllerRig& rig, HoldDurations& holds, CommandTable& events,
                  Hooks hooks);
  ControllerModel(const ControllerModel&) = delete;
  ControllerModel& operator=(const ControllerModel&) = delete;

  // Every patch of the rig record, after it is applied (the rig service's state callback).
  void onPatch(const rig::RigStatePatch& patch, const rig::RigState& state);
  // Called once per heating session that ends while connected.
  void setSessionFinishedListener(std::function<void()> listener) {
    sessions_.setListener(std::move(listener));
  }

  // The "cleaning" flag of the automation channels' status snapshot.
  bool cleaning() const { return cleaning_.running(); }

  // The page's actions.
  Task<bool> fire();
  std::optional<int> commitHoldField(std::string_view text);
  void slideHold(int seconds);
  // Sets the display unit; on quick-adjust firmware the rig's own unit too. Yields the
  // rig's answer, or true when only the interface's unit changed.
  Task<bool> chooseDisplayUnit(rig::TempUnit unit);
  Task<bool> startCleaning();
  Task<void> cancelCleaning();
  Task<bool> writeProfile(ProfileWrite write);
  // False while another import runs.
  Task<bool> importProfiles(std::vector<ImportItem> items);
  void clearFinishedImport() { share_.clearFinished(); }

  ControllerRig& rig() { return rig_; }
  rig::TempUnit displayUnit() const { return unit_.unit(); }

  // {holdSeconds, holdDurations: {"1": s…}, displayUnit: "F"/"C", cleaning: {running, phase,
  // countdown, status}, view: {quickAdjust, canAddTime, modeShown, countdownText}}.
  Json stateJson() const;
  Json shareJson() const { return share_.toJson(); }
  // Emits "controller:state" when it differs from what was last emitted.
  void publish();

 private:
  Clock& clock_;
  ControllerRig& rig_;
  HoldDurations& holds_;
  CommandTable& events_;
  Hooks hooks_;
  HoldTimeControl hold_;
  CleaningAssist cleaning_;
  DisplayUnit unit_;
  SessionEndWatch sessions_;
  ShareImport share_;
  Json published_;
};

// Registers the controller screen's commands (controller_contract.h) on the table.
void addControllerCommands(CommandTable& commands, ControllerModel& model);

}  // namespace trovik::app
