/*
 * Plays the rig for controller tests without any link or delay. An operation builds a patch of
 * what it would change and passes it with its text to done(), which records the call, applies the
 * refusal set for that name, and otherwise sends the patch through apply() to the record and the
 * listener. Tests use apply() themselves to play reports from the rig. Times come from the shared
 * virtual clock, which must outlive this object.
 */
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/controller_rig.h"
#include "core/virtual_clock.h"

namespace trovik::testing {

// The rig service as the controller's logic sees it: records every operation as text with
// its time ("setHoldTime(45,2)"), patches the record optimistically like the service does,
// hands every patch to `listener`, and answers with the result set for the operation
// (true unless told otherwise).
class FakeControllerRig final : public app::ControllerRig {
 public:
  struct Call {
    std::string text;
    std::int64_t atMs;
  };

  explicit FakeControllerRig(VirtualClock& clock) : clock_(clock) {}

  // Hands out the live record, so a reference kept by the caller shows later patches too.
  const rig::RigState& state() const override { return record; }

  // A patch from the rig (a report, a link change): applied and handed on.
  void apply(const rig::RigStatePatch& patch) {
    // The record is updated first, so the listener already sees the new state beside the patch
    // that caused it.
    rig::applyPatch(record, patch);
    if (listener) listener(patch, record);
  }

  // There is no co_await in these operations, so once its task runs, an operation finishes without
  // waiting on the clock.
  Task<bool> startHeat() override {
    rig::RigStatePatch p;
    p.heating = true;
    co_return done("startHeat()", p);
  }
  Task<bool> stopHeat() override {
    rig::RigStatePatch p;
    p.heating = false;
    co_return done("stopHeat()", p);
  }
  // Patches the record exactly as startHeat() does; the recorded text alone tells the two apart.
  Task<bool> stealthFire() override {
    rig::RigStatePatch p;
    p.heating = true;
    co_return done("stealthFire()", p);
  }
  // An empty patch: the call is recorded and answered, but the record stays the same and the
  // listener is not called.
  Task<bool> addTime() override { co_return done("addTime()", {}); }
  Task<bool> nudgeTemp(int d) override { co_return done("nudgeTemp(" + n(d) + ")", {}); }
  Task<bool> setProfile(int p) override {
    rig::RigStatePatch patch;
    patch.profile = p;
    co_return done("setProfile(" + n(p) + ")", patch);
  }
  Task<bool> setTemperature(int t) override {
    rig::RigStatePatch patch;
    patch.targetTemp = t;
    co_return done("setTemperature(" + n(t) + ")", patch);
  }
  Task<bool> setHeatMode(int c) override { co_return done("setHeatMode(" + n(c) + ")", {}); }
  Task<bool> setRigUnit(rig::TempUnit u) override {
    rig::RigStatePatch patch;
    patch.rigUnit = u;
    co_return done("setRigUnit(" + std::string(rig::tempUnitText(u)) + ")", patch);
  }
  Task<bool> startClean() override { co_return done("startClean()", {}); }
  Task<bool> stopClean() override { co_return done("stopClean()", {}); }
  // The patch carries a full copy of the record's map with one entry set, so the other profiles'
  // values go along unchanged.
  Task<bool> setProfileTemperature(int p, int t) override {
    rig::RigStatePatch patch;
    patch.profileTemps = withEntry(record.profileTemps, p, t);
    co_return done("setProfileTemperature(" + n(p) + "," + n(t) + ")", patch);
  }
  Task<bool> setProfileMode(int p, int c) override {
    rig::RigStatePatch patch;
    patch.profileModes = withEntry(record.profileModes, p, c);
    co_return done("setProfileMode(" + n(p) + "," + n(c) + ")", patch);
  }
  // Seconds come first and the profile second, unlike the other profile setters: setHoldTime(45,2)
  // stores 45 under key 2.
  Task<bool> setHoldTime(int s, int p) override {
    rig::RigStatePatch patch;
    patch.profileHoldTimes = withEntry(record.profileHoldTimes, p, s);
    co_return done("setHoldTime(" + n(s) + "," + n(p) + ")", patch);
  }
  // Points are written as temperature@seconds, separated by spaces, as in "400@0 450@20". The
  // curve is not put into the record.
  Task<bool> setProfileCustomCurve(int p, rig::Curve c) override {
    std::string points;
    for (const auto& pt : c)
      points += (points.empty() ? "" : " ") + n(pt.tempF) + "@" + n(pt.timeSecs);
    co_return done("setProfileCustomCurve(" + n(p) + "," + points + ")", {});
  }

  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& c : calls) out.push_back(c.text);
    return out;
  }
  // Matches from the first character only. The prefix "setProfile" also finds
  // setProfileTemperature and setProfileMode; "setProfile(" finds just the plain call.
  std::vector<std::int64_t> timesOf(const std::string& prefix) const {
    std::vector<std::int64_t> out;
    for (const auto& c : calls)
      if (c.text.rfind(prefix, 0) == 0) out.push_back(c.atMs);
    return out;
  }

  rig::RigState record;
  std::function<void(const rig::RigStatePatch&, const rig::RigState&)> listener;
  std::vector<Call> calls;
  // Operations (by name, "setHoldTime") that answer false and leave the record alone.
  std::map<std::string, bool> refuse;

 private:
  static std::string n(int v) { return std::to_string(v); }
  static std::map<int, int> withEntry(std::map<int, int> map, int key, int value) {
    map[key] = value;
    return map;
  }
  // The name is cut out before text is moved away: "setHoldTime(45,2)" gives "setHoldTime", the
  // key looked up in refuse. The call is recorded before the refusal is checked, so refused
  // operations show up in calls as well.
  bool done(std::string text, const rig::RigStatePatch& patch) {
    const std::string name = text.substr(0, text.find('('));
    calls.push_back({std::move(text), clock_.nowMs()});
    if (refuse.count(name) != 0 && refuse.at(name)) return false;
    if (!patch.empty()) apply(patch);
    return true;
  }

  VirtualClock& clock_;
};

}  // namespace trovik::testing
