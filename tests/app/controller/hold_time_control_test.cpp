/*
 * Checks how a hold time travels from the text field or the slider to the rig and to the saved
 * preferences, and how reports from the rig travel back. The field sends promptly, while the
 * slider waits for 400 ms without movement. Rig patches reach the control through the rig's
 * listener, and can trigger a send of their own when the profile or link changes. Timing is exact
 * because the clock only moves when a test advances it.
 */
#include "app/controller/hold_time_control.h"

#include <gtest/gtest.h>

#include "tests/app/fake_controller_rig.h"
#include "tests/support/memory_preference_store.h"

using namespace std::chrono_literals;

namespace trovik::app {
namespace {

struct HoldTimeControlFixture {
  explicit HoldTimeControlFixture(bool connected = true, int profile = 2) {
    // Only profiles 1 to 3 have an entry, which the tests use to tell a profile with a kept
    // duration from one without.
    prefs.values["switch2_hold_durations"] = R"({"1":30,"2":40,"3":50})";
    holds.load();
    rig::RigStatePatch link;
    link.connected = connected;
    link.profile = profile;
    rig.apply(link);
    clock.runDue();
    // Drops whatever the initial link sent, so tests see only their own calls.
    rig.calls.clear();
  }

  VirtualClock clock;
  testing::MemoryPreferenceStore prefs;
  testing::FakeControllerRig rig{clock};
  HoldDurations holds{prefs, clock};
  HoldTimeControl control{clock, rig, holds};
  // The initializer exists for its side effect: it installs the listener before the constructor
  // body applies the link patch. It must stay below control, which the listener calls.
  bool wired = [this] {
    rig.listener = [this](const rig::RigStatePatch& p, const rig::RigState& s) {
      control.onPatch(p, s);
    };
    return true;
  }();
};

// Whole numbers are clamped into 15 to 90 and anything else is rejected without changing the value
// or calling the rig.
TEST(HoldTimeControl, TheFieldTakesWholeNumbersWithinFifteenToNinetyAndSendsThem) {
  struct Row {
    const char* text;
    std::optional<int> applied;
  };
  // Outer spaces and a plus sign are accepted, but "4 5" and "45.5" are not. "120" is clamped to
  // 90, whereas "99999999999" does not fit a 32-bit int and is rejected rather than clamped.
  const Row rows[] = {{"45", 45},  {" 60 ", 60}, {"5", 15},          {"120", 90},
                      {"-3", 15},  {"abc", {}},  {"45.5", {}},       {"", {}},
                      {"4 5", {}}, {"+20", 20},  {"99999999999", {}}};
  for (const Row& row : rows) {
    HoldTimeControlFixture f;
    EXPECT_EQ(f.control.commitField(row.text), row.applied) << row.text;
    f.clock.runDue();
    if (row.applied) {
      EXPECT_EQ(f.control.current(), *row.applied) << row.text;
      EXPECT_EQ(f.rig.texts(),
                std::vector<std::string>{"setHoldTime(" + std::to_string(*row.applied) + ",2)"});
    } else {
      // 40 is the loaded duration of profile 2, so a rejected text leaves the old value showing.
      EXPECT_EQ(f.control.current(), 40) << row.text;
      EXPECT_TRUE(f.rig.calls.empty()) << row.text;
    }
  }
}

TEST(HoldTimeControl, WithoutARigTheFieldOnlyKeepsTheValue) {
  HoldTimeControlFixture f(/*connected=*/false);
  EXPECT_EQ(f.control.commitField("70"), 70);
  f.clock.advance(1s);
  EXPECT_TRUE(f.rig.calls.empty());
  // Only entry 2 is rewritten; the other profiles keep their durations.
  EXPECT_EQ(f.prefs.values.at("switch2_hold_durations"), R"({"1":30,"2":70,"3":50})");
}

// Each movement restarts the wait. The moves fall at 0, 100 and 250 ms, so the single send comes
// at 250 + 400 = 650 ms.
TEST(HoldTimeControl, TheSliderSendsOnce400MsAfterItsLastMovement) {
  HoldTimeControlFixture f;
  const std::int64_t start = f.clock.nowMs();
  f.control.slide(41);
  EXPECT_EQ(f.control.current(), 41) << "shown at once";
  f.clock.advance(100ms);
  f.control.slide(55);
  f.clock.advance(150ms);
  f.control.slide(60);
  f.clock.advance(399ms);
  EXPECT_TRUE(f.rig.calls.empty());
  f.clock.advance(1ms);
  ASSERT_EQ(f.rig.texts(), std::vector<std::string>{"setHoldTime(60,2)"});
  EXPECT_EQ(f.rig.calls[0].atMs, start + 650);
  f.clock.advance(5s);
  EXPECT_EQ(f.rig.calls.size(), 1u);
}

// The target profile is fixed when the slider moves. Switching to profile 3 sends that profile's
// own 50 first, and the pending 80 still goes to profile 2 when its 400 ms are up.
TEST(HoldTimeControl, TheSliderSendsForTheProfileItMovedEvenAfterASwitch) {
  HoldTimeControlFixture f;
  f.control.slide(80);
  f.clock.advance(100ms);
  rig::RigStatePatch other;
  other.profile = 3;
  f.rig.apply(other);
  f.clock.advance(300ms);
  EXPECT_EQ(f.rig.texts(), (std::vector<std::string>{"setHoldTime(50,3)", "setHoldTime(80,2)"}));
}

TEST(HoldTimeControl, ALinkThatDropsBeforeTheSliderSendSendsNothing) {
  HoldTimeControlFixture f;
  f.control.slide(80);
  rig::RigStatePatch drop;
  drop.connected = false;
  f.rig.apply(drop);
  f.clock.advance(1s);
  EXPECT_TRUE(f.rig.calls.empty());
  // The edit survives the dropped link even though the rig never got it.
  EXPECT_EQ(f.holds.valueFor(2), 80);
}

// For 5000 ms after an edit, the rig's report must not overwrite the user's value: at 4999 ms the
// 60 is ignored, at 5000 ms it is taken. The report is applied again for the second check, so
// nothing here relies on the ignored one being remembered.
TEST(HoldTimeControl, ReportedHoldTimesWaitFiveSecondsAfterALocalEdit) {
  HoldTimeControlFixture f;
  f.control.commitField("45");
  f.clock.runDue();
  rig::RigStatePatch report;
  report.profileHoldTimes = std::map<int, int>{{2, 60}};
  f.clock.advance(4999ms);
  f.rig.apply(report);
  EXPECT_EQ(f.control.current(), 45);
  f.clock.advance(1ms);
  f.rig.apply(report);
  EXPECT_EQ(f.control.current(), 60);
}

TEST(HoldTimeControl, TheCurrentProfilesDurationIsSentWhenTheProfileOrTheLinkChanges) {
  struct Step {
    // An empty optional leaves the field out of the patch, which differs from reporting the same
    // value again.
    std::optional<bool> connected;
    std::optional<int> profile;
    std::vector<std::string> sent;
  };
  HoldTimeControlFixture f(/*connected=*/false, /*profile=*/0);
  const Step steps[] = {
      {true, {}, {}},                     // linked, but no profile reported yet
      {{}, 2, {"setHoldTime(40,2)"}},     // the first status names profile 2
      {{}, 2, {}},                        // same profile again: nothing
      {{}, 3, {"setHoldTime(50,3)"}},     // switched
      {{}, 4, {}},                        // profile 4 has no entry
      {false, {}, {}},                    // link dropped
      {{}, 1, {}},                        // a change while not connected
      {true, {}, {"setHoldTime(30,1)"}},  // linked again
  };
  for (const Step& step : steps) {
    // Cleared per step, so each expected list covers that step alone.
    f.rig.calls.clear();
    rig::RigStatePatch p;
    p.connected = step.connected;
    p.profile = step.profile;
    f.rig.apply(p);
    f.clock.runDue();
    EXPECT_EQ(f.rig.texts(), step.sent);
  }
}

}  // namespace
}  // namespace trovik::app
