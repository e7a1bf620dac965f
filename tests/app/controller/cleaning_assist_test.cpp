/*
 * Takes CleaningAssist from its start through heating and the countdown to the stop, with a fake
 * rig and a virtual clock. Temperature patches reach the assist through the rig's listener and the
 * clock drives the countdown, so both have to be moved by the test. The rig records the commands
 * it gets, which shows that a run sends one start and one stop.
 */
#include "app/controller/cleaning_assist.h"

#include <gtest/gtest.h>

#include "tests/app/fake_controller_rig.h"

using namespace std::chrono_literals;

namespace trovik::app {
namespace {

struct CleaningAssistFixture {
  CleaningAssistFixture() {
    rig.listener = [this](const rig::RigStatePatch& p, const rig::RigState& s) {
      assist.onPatch(p, s);
    };
    assist.setChangeListener([this] { seen.push_back(assist.countdown().value_or(-1)); });
  }
  bool start() {
    Task<bool> t = assist.start();
    t.start();
    // Runs what is due now without moving the time, so a start that needed to wait would fail the
    // next check.
    clock.runDue();
    EXPECT_TRUE(t.done());
    return t.result();
  }
  void cancel() {
    Task<void> t = assist.cancel();
    t.start();
    clock.runDue();
    EXPECT_TRUE(t.done());
  }
  void reads(int tempF) {
    rig::RigStatePatch p;
    p.temperature = tempF;
    rig.apply(p);
  }

  VirtualClock clock;
  testing::FakeControllerRig rig{clock};
  CleaningAssist assist{clock, rig};
  std::vector<int> seen;  // countdown at each change, -1 while unset
};

TEST(CleaningAssist, WaitsFor200FHoweverLongItTakesThenCountsThirtySecondsAndStops) {
  CleaningAssistFixture f;
  f.reads(120);
  ASSERT_TRUE(f.start());
  EXPECT_EQ(f.rig.texts(), std::vector<std::string>{"startClean()"});
  EXPECT_EQ(f.assist.toJson(), (Json{{"running", true},
                                     {"phase", "heating"},
                                     {"countdown", nullptr},
                                     {"status", "Heating up… waiting for 200°F"}}));
  for (int minute = 0; minute < 60; ++minute) {
    f.clock.advance(60s);
    // The readings climb from 150 to 199 and start over, for a full hour. One degree short is
    // still heating, and no time limit may end the wait.
    f.reads(150 + minute % 50);  // up to 199
  }
  EXPECT_EQ(f.assist.phase(), CleaningAssist::Phase::Heating);
  EXPECT_FALSE(f.assist.countdown());

  f.reads(200);
  EXPECT_EQ(f.assist.countdown(), 30);
  EXPECT_TRUE(f.assist.running());
  f.reads(180);  // cooling again does not stop the count
  f.clock.advance(29s);
  EXPECT_EQ(f.assist.countdown(), 1);
  EXPECT_EQ(f.rig.texts(), std::vector<std::string>{"startClean()"});
  // The second after 1 ends the run: the countdown becomes unset, without showing 0, and the stop
  // is sent.
  f.clock.advance(1s);
  EXPECT_FALSE(f.assist.running());
  EXPECT_FALSE(f.assist.countdown());
  EXPECT_EQ(f.rig.texts(), (std::vector<std::string>{"startClean()", "stopClean()"}));

  // The list is -1 for the start, 30 down to 1, then -1 for the end. The hour of readings below
  // 200 adds no entry, so the listener hears real changes only.
  std::vector<int> expected{-1};
  for (int n = 30; n >= 1; --n) expected.push_back(n);
  expected.push_back(-1);
  EXPECT_EQ(f.seen, expected);
  f.clock.advance(1min);
  EXPECT_EQ(f.rig.calls.size(), 2u);
}

TEST(CleaningAssist, AChamberAlreadyHotStartsTheCountAtOnce) {
  CleaningAssistFixture f;
  // The reading comes before the start and none follows, so start itself has to look at the
  // temperature the rig already has.
  f.reads(230);
  ASSERT_TRUE(f.start());
  EXPECT_EQ(f.assist.countdown(), 30);
}

TEST(CleaningAssist, CancelStopsTheRigAndEndsTheAssistInEitherPhase) {
  // 0 cancels while heating and 1 cancels during the count, five seconds in, at 25.
  for (const int hot : {0, 1}) {
    CleaningAssistFixture f;
    ASSERT_TRUE(f.start());
    if (hot) {
      f.reads(210);
      f.clock.advance(5s);
      EXPECT_EQ(f.assist.countdown(), 25);
    }
    f.cancel();
    EXPECT_FALSE(f.assist.running());
    EXPECT_FALSE(f.assist.countdown());
    EXPECT_EQ(f.rig.texts(), (std::vector<std::string>{"startClean()", "stopClean()"}));
    // A hot reading and a minute of time after the cancel must do nothing, so the count may not
    // still be running.
    f.reads(250);
    f.clock.advance(1min);
    EXPECT_EQ(f.rig.calls.size(), 2u) << "no second stop, no new count";
    EXPECT_FALSE(f.assist.running());
  }
}

TEST(CleaningAssist, AStartTheRigRefusesLeavesTheAssistIdle) {
  CleaningAssistFixture f;
  f.rig.refuse["startClean"] = true;
  EXPECT_FALSE(f.start());
  EXPECT_FALSE(f.assist.running());
  // After a refused start even 300 begins no countdown, since the assist never left idle.
  f.reads(300);
  EXPECT_FALSE(f.assist.countdown());
}

}  // namespace
}  // namespace trovik::app
