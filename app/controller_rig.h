/*
 * Puts an interface between the controller screen's logic and the rig service, so that logic can
 * run without a real rig. State is read at once through a reference, while operations return a
 * Task<bool> that the caller awaits. HoldTimeControl and ShareImport take the interface by
 * reference and need not know which implementation is behind it.
 */
#pragma once

#include "core/task.h"
#include "rig/rig_service.h"
#include "rig/rig_state.h"

namespace trovik::app {

// The rig operations the controller screen's logic uses: the record and the RigService
// operations by their own names. RigServiceControls is the real one; tests use a fake that
// records calls and patches the record itself.
class ControllerRig {
 public:
  virtual ~ControllerRig() = default;
  // Returns a reference, so a value that must stay the same across a co_await has to be copied out
  // first.
  virtual const rig::RigState& state() const = 0;

  // The bool of an operation is its outcome, false meaning that it failed.
  virtual Task<bool> startHeat() = 0;
  virtual Task<bool> stopHeat() = 0;
  virtual Task<bool> stealthFire() = 0;
  virtual Task<bool> addTime() = 0;
  virtual Task<bool> nudgeTemp(int direction) = 0;
  virtual Task<bool> setProfile(int profile) = 0;
  virtual Task<bool> setTemperature(int tempF) = 0;
  virtual Task<bool> setHeatMode(int code) = 0;
  virtual Task<bool> setRigUnit(rig::TempUnit unit) = 0;
  virtual Task<bool> startClean() = 0;
  virtual Task<bool> stopClean() = 0;
  // From here on the caller names the target profile, so a slot can be written without being
  // selected first, as an import needs.
  virtual Task<bool> setProfileTemperature(int profile, int tempF) = 0;
  virtual Task<bool> setProfileMode(int profile, int code) = 0;
  // The one operation here that takes the profile last; both arguments are int, so a swap
  // compiles.
  virtual Task<bool> setHoldTime(int seconds, int profile) = 0;
  virtual Task<bool> setProfileCustomCurve(int profile, rig::Curve curve) = 0;
};

// Adds no limits of its own: values reach RigService as given, without the 300–650 clamp that
// RigCommandContext::setTemperature applies.
class RigServiceControls final : public ControllerRig {
 public:
  // Only a reference is kept, so the service must outlive this object.
  explicit RigServiceControls(rig::RigService& rig) : rig_(rig) {}

  const rig::RigState& state() const override { return rig_.getState(); }
  Task<bool> startHeat() override { return rig_.startHeat(); }
  Task<bool> stopHeat() override { return rig_.stopHeat(); }
  Task<bool> stealthFire() override { return rig_.stealthFire(); }
  Task<bool> addTime() override { return rig_.addTime(); }
  Task<bool> nudgeTemp(int direction) override { return rig_.nudgeTemp(direction); }
  Task<bool> setProfile(int profile) override { return rig_.setProfile(profile); }
  Task<bool> setTemperature(int tempF) override { return rig_.setTemperature(tempF); }
  Task<bool> setHeatMode(int code) override { return rig_.setHeatMode(code); }
  Task<bool> setRigUnit(rig::TempUnit unit) override { return rig_.setRigUnit(unit); }
  Task<bool> startClean() override { return rig_.startClean(); }
  Task<bool> stopClean() override { return rig_.stopClean(); }
  Task<bool> setProfileTemperature(int profile, int tempF) override {
    return rig_.setProfileTemperature(profile, tempF);
  }
  Task<bool> setProfileMode(int profile, int code) override {
    return rig_.setProfileMode(profile, code);
  }
  Task<bool> setHoldTime(int seconds, int profile) override {
    return rig_.setHoldTime(seconds, profile);
  }
  Task<bool> setProfileCustomCurve(int profile, rig::Curve curve) override {
    return rig_.setProfileCustomCurve(profile, std::move(curve));
  }

 private:
  rig::RigService& rig_;
};

}  // namespace trovik::app
