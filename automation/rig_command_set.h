#pragma once

#include <map>
#include <string>

#include "automation/command_args.h"
#include "automation/status_snapshot.h"
#include "core/task.h"
#include "rig/rig_state.h"

namespace trovik::automation {

// The rig operations a command may run: RigService's, plus two of the user interface
// (storing a hold duration, switching Advanced Stealth).
class RigActions {
 public:
  virtual ~RigActions() = default;
  virtual Task<bool> startHeat() = 0;
  virtual Task<bool> stopHeat() = 0;
  virtual Task<bool> stealthFire() = 0;
  virtual Task<bool> addTime() = 0;
  virtual Task<bool> nudgeTemp(int direction) = 0;
  virtual Task<bool> setProfile(int profile) = 0;
  virtual Task<bool> setTemperature(int tempF) = 0;
  virtual Task<bool> setProfileTemperature(int profile, int tempF) = 0;
  virtual Task<bool> setHeatMode(int code) = 0;
  virtual Task<bool> setProfileMode(int profile, int code) = 0;
  virtual Task<bool> setHoldTime(int seconds, int profile) = 0;
  virtual Task<bool> setCustomCurve(rig::Curve curve) = 0;
  virtual Task<bool> setProfileCustomCurve(int profile, rig::Curve curve) = 0;
  virtual Task<bool> setLightMode(int value) = 0;
  virtual Task<bool> setBrightness(int percent) = 0;
  virtual Task<bool> setHaptic(bool on) = 0;
  virtual Task<bool> setAutoShutOff(int minutes) = 0;
  virtual void updateHoldDuration(int profile, int seconds) = 0;
  virtual void setStealth(bool on) = 0;
};

// What a command may see, read fresh at each use, and what it may do.
class CommandContext {
 public:
  virtual ~CommandContext() = default;
  virtual const rig::RigState& state() const = 0;
  virtual bool stealth() const = 0;
  virtual bool cleaning() const = 0;
  virtual std::map<int, int> holdDurations() const = 0;
  virtual ProfileNames profileNames() const = 0;
  virtual RigActions& actions() = 0;
};

// The refusal of an action locked while the rig heats; the window's own curve "Apply" gets it
// too.
inline constexpr const char* HEATING_LOCK_TEXT =
    "The rig is firing. Temps, modes, curves, hold time and profile are locked until the "
    "session ends.";

// Actions refused while the rig heats.
inline constexpr std::string_view LOCKED_WHILE_HEATING[] = {
    "set_temperature", "set_mode", "set_curve", "set_hold_time", "set_profile"};
inline constexpr int QUICK_ADJUST_STEP_F = 5;

// Runs one of the fourteen actions with the same rules as the window's controls and answers
// the status snapshot as it stands right after, or a refusal with the sentence for the sender.
// Arguments that are not an object count as an empty object.
Task<Checked<Json>> runRigCommand(std::string action, Json args, CommandContext& context);

}  // namespace trovik::automation
