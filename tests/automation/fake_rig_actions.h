#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "automation/rig_command_set.h"

namespace trovik::testing {

// Records every rig action as text ("setProfileTemperature(3,420)") and answers with `result`.
// It does not change the state: the context's state is whatever the test set.
// With `throws` set, an action fails the way a bug would: by raising.
class FakeRigActions final : public automation::RigActions {
 public:
  Task<bool> startHeat() override { co_return record("startHeat()"); }
  Task<bool> stopHeat() override { co_return record("stopHeat()"); }
  Task<bool> stealthFire() override { co_return record("stealthFire()"); }
  Task<bool> addTime() override { co_return record("addTime()"); }
  Task<bool> nudgeTemp(int d) override { co_return record("nudgeTemp(" + n(d) + ")"); }
  Task<bool> setProfile(int p) override { co_return record("setProfile(" + n(p) + ")"); }
  Task<bool> setTemperature(int t) override { co_return record("setTemperature(" + n(t) + ")"); }
  Task<bool> setProfileTemperature(int p, int t) override {
    co_return record("setProfileTemperature(" + n(p) + "," + n(t) + ")");
  }
  Task<bool> setHeatMode(int c) override { co_return record("setHeatMode(" + n(c) + ")"); }
  Task<bool> setProfileMode(int p, int c) override {
    co_return record("setProfileMode(" + n(p) + "," + n(c) + ")");
  }
  Task<bool> setHoldTime(int s, int p) override {
    co_return record("setHoldTime(" + n(s) + "," + n(p) + ")");
  }
  Task<bool> setCustomCurve(rig::Curve c) override {
    co_return record("setCustomCurve(" + curve(c) + ")");
  }
  Task<bool> setProfileCustomCurve(int p, rig::Curve c) override {
    co_return record("setProfileCustomCurve(" + n(p) + "," + curve(c) + ")");
  }
  Task<bool> setLightMode(int v) override { co_return record("setLightMode(" + n(v) + ")"); }
  Task<bool> setBrightness(int v) override { co_return record("setBrightness(" + n(v) + ")"); }
  Task<bool> setHaptic(bool on) override {
    co_return record(std::string("setHaptic(") + (on ? "true" : "false") + ")");
  }
  Task<bool> setAutoShutOff(int m) override { co_return record("setAutoShutOff(" + n(m) + ")"); }
  void updateHoldDuration(int p, int s) override {
    record("updateHoldDuration(" + n(p) + "," + n(s) + ")");
  }
  void setStealth(bool on) override {
    record(std::string("setStealth(") + (on ? "true" : "false") + ")");
  }

  std::vector<std::string> calls;
  bool result = true;
  std::optional<std::string> throws;  // when set, every action raises this text after recording

 private:
  static std::string n(int v) { return std::to_string(v); }
  static std::string curve(const rig::Curve& c) {
    std::string out;
    for (const auto& p : c) out += (out.empty() ? "" : " ") + n(p.tempF) + "@" + n(p.timeSecs);
    return out;
  }
  bool record(std::string call) {
    calls.push_back(std::move(call));
    if (throws) throw std::runtime_error(*throws);
    return result;
  }
};

// A command context over FakeRigActions: a connected rig that has reported (profile 1), no
// stealth, no cleaning, no stored hold times or profile names. Tests change rigState.
class FakeCommandContext final : public automation::CommandContext {
 public:
  FakeCommandContext() {
    rigState.connected = true;
    rigState.a9ReceivedCount = 1;
    rigState.profile = 1;
  }
  const rig::RigState& state() const override { return rigState; }
  bool stealth() const override { return false; }
  bool cleaning() const override { return false; }
  std::map<int, int> holdDurations() const override { return {}; }
  automation::ProfileNames profileNames() const override { return std::nullopt; }
  automation::RigActions& actions() override { return rig; }
  rig::RigState rigState;
  FakeRigActions rig;
};

}  // namespace trovik::testing
