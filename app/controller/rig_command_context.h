/*
 * Adapts the running program to the two interfaces that automation commands use. Queries are
 * answered from the rig's record, the hold durations and the hooks, and rig actions are forwarded
 * to RigService. One object plays both roles, so actions() hands back the context itself.
 * updateHoldDuration and setStealth are the exceptions among the actions: they go to HoldDurations
 * and to a hook.
 */
#pragma once

#include <functional>
#include <map>

#include "app/hold_durations.h"
#include "automation/rig_command_set.h"
#include "rig/rig_service.h"

namespace trovik::app {

// What the automation channels' commands see and do in the running program: the one
// RigService, the user's hold durations, and the Advanced Stealth, cleaning and profile-name
// state kept by the application model.
class RigCommandContext final : public automation::CommandContext, public automation::RigActions {
 public:
  // A hook may be left empty: the queries then answer false or nullopt, and setStealth does
  // nothing.
  struct Hooks {
    std::function<bool()> stealth;
    std::function<void(bool)> setStealth;  // through the settings store, as the switch does
    std::function<bool()> cleaning;
    std::function<automation::ProfileNames()> profileNames;
  };

  // The service and the hold durations are kept by reference, so both must outlive the context.
  RigCommandContext(rig::RigService& rig, HoldDurations& holds, Hooks hooks)
      : rig_(rig), holds_(holds), hooks_(std::move(hooks)) {}

  // CommandContext
  const rig::RigState& state() const override { return rig_.getState(); }
  // The test comes first because calling an empty std::function throws.
  bool stealth() const override { return hooks_.stealth && hooks_.stealth(); }
  bool cleaning() const override { return hooks_.cleaning && hooks_.cleaning(); }
  std::map<int, int> holdDurations() const override { return holds_.map(); }
  automation::ProfileNames profileNames() const override {
    return hooks_.profileNames ? hooks_.profileNames() : std::nullopt;
  }
  automation::RigActions& actions() override { return *this; }

  // RigActions
  Task<bool> startHeat() override { return rig_.startHeat(); }
  Task<bool> stopHeat() override { return rig_.stopHeat(); }
  Task<bool> stealthFire() override { return rig_.stealthFire(); }
  Task<bool> addTime() override { return rig_.addTime(); }
  Task<bool> nudgeTemp(int direction) override { return rig_.nudgeTemp(direction); }
  Task<bool> setProfile(int profile) override { return rig_.setProfile(profile); }
  Task<bool> setTemperature(int tempF) override;
  Task<bool> setProfileTemperature(int profile, int tempF) override {
    return rig_.setProfileTemperature(profile, tempF);
  }
  Task<bool> setHeatMode(int code) override { return rig_.setHeatMode(code); }
  Task<bool> setProfileMode(int profile, int code) override {
    return rig_.setProfileMode(profile, code);
  }
  // Seconds come before the profile here, but after it in updateHoldDuration. Both are int, so
  // swapped arguments still compile.
  Task<bool> setHoldTime(int seconds, int profile) override {
    return rig_.setHoldTime(seconds, profile);
  }
  Task<bool> setCustomCurve(rig::Curve curve) override {
    return rig_.setCustomCurve(std::move(curve));
  }
  Task<bool> setProfileCustomCurve(int profile, rig::Curve curve) override {
    return rig_.setProfileCustomCurve(profile, std::move(curve));
  }
  Task<bool> setLightMode(int value) override { return rig_.setLightMode(value); }
  Task<bool> setBrightness(int percent) override { return rig_.setBrightness(percent); }
  Task<bool> setHaptic(bool on) override { return rig_.setHaptic(on); }
  Task<bool> setAutoShutOff(int minutes) override { return rig_.setAutoShutOff(minutes); }
  // Starts no rig write; setHoldTime is the one that calls RigService. A command that wants the
  // stored duration and the rig to agree has to make both calls.
  void updateHoldDuration(int profile, int seconds) override {
    holds_.updateLocal(profile, seconds);
  }
  void setStealth(bool on) override {
    if (hooks_.setStealth) hooks_.setStealth(on);
  }

 private:
  rig::RigService& rig_;
  HoldDurations& holds_;
  Hooks hooks_;
};

}  // namespace trovik::app
