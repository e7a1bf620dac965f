/*
 * Tests writing a whole profile to the rig and waiting until the rig's record agrees. The write
 * sends temperature, mode, hold time and, where it applies, the curve, with a wait after each,
 * then checks the record at fixed intervals up to ten times. The fixture starts the task, and the
 * tests move the virtual clock to its deadlines or step in between with reports. Call times and
 * progress are kept relative to the start, so whole schedules can be compared.
 */
#include "app/profile_write.h"

#include <gtest/gtest.h>

#include "tests/app/fake_controller_rig.h"
#include "tests/support/memory_preference_store.h"

using namespace std::chrono_literals;

namespace trovik::app {
namespace {

struct ProfileWriteFixture {
  // Fills the hold times before any write, as the write updates them too.
  ProfileWriteFixture() { holds.load(); }

  // Starts the write; the test drives the clock.
  Task<bool> begin(ProfileWrite write) {
    // The progress callback captures the fixture, so the fixture must outlive the returned task.
    Task<bool> t = writeProfileAndVerify(
        clock, rig, holds, std::move(write),
        [this](const std::string& text) { progress.emplace_back(clock.nowMs() - start, text); });
    t.start();
    return t;
  }
  // Runs until done; yields the result and when it came, from the start.
  std::pair<bool, std::int64_t> finish(Task<bool>& t) {
    while (!t.done() && clock.nextDeadline() >= 0) clock.advanceTo(clock.nextDeadline());
    // The loop above also ends when no timer is left, so a write that waits for something else
    // fails here instead of hanging the test.
    EXPECT_TRUE(t.done());
    return {t.result(), clock.nowMs() - start};
  }
  std::vector<std::int64_t> callTimes() const {
    std::vector<std::int64_t> out;
    for (const auto& c : rig.calls) out.push_back(c.atMs - start);
    return out;
  }

  VirtualClock clock;
  // Read right after the clock is made, so it has to stay declared below clock; the times in the
  // tests are offsets from it.
  std::int64_t start = clock.nowMs();
  testing::MemoryPreferenceStore prefs;
  testing::FakeControllerRig rig{clock};
  HoldDurations holds{prefs, clock};
  std::vector<std::pair<std::int64_t, std::string>> progress;
};

const rig::Curve CURVE{{400, 0}, {450, 20}, {430, 40}};

TEST(WriteProfileAndVerify, WritesEachPartWithItsWaitReportsProgressAndSucceedsOnTheFirstCheck) {
  ProfileWriteFixture f;
  Task<bool> t = f.begin({3, 480, 241, 45, CURVE});
  // Three waits of 300 ms lead to the curve at 900, a longer one of 500 to the verification at
  // 1400, and the first check comes 300 later, at 1700. The fake rig doesn't put the curve into
  // its record, and the write still succeeds.
  EXPECT_EQ(f.finish(t), std::make_pair(true, std::int64_t{1700}));
  EXPECT_EQ(f.rig.texts(),
            (std::vector<std::string>{"setProfileTemperature(3,480)", "setProfileMode(3,241)",
                                      "setHoldTime(45,3)",
                                      "setProfileCustomCurve(3,400@0 450@20 430@40)"}));
  EXPECT_EQ(f.callTimes(), (std::vector<std::int64_t>{0, 300, 600, 900}));
  const std::vector<std::pair<std::int64_t, std::string>> progress{
      {0, "Writing profile 3 temp..."},
      {300, "Writing profile 3 mode..."},
      {600, "Writing profile 3 hold time..."},
      {900, "Writing profile 3 curve..."},
      {1400, "Verifying profile 3..."}};
  EXPECT_EQ(f.progress, progress);
  EXPECT_EQ(f.holds.valueFor(3), 45);
}

// The curve is sent only with mode 241 and at least one point. Without it the verification begins
// at 900 and the first check succeeds at 1200.
TEST(WriteProfileAndVerify, WithoutACustomCurveTheCurveStepIsLeftOut) {
  struct Row {
    int mode;
    std::optional<rig::Curve> curve;
  };
  const Row rows[] = {{161, std::nullopt}, {161, CURVE}, {241, std::nullopt}, {241, rig::Curve{}}};
  for (const Row& row : rows) {
    ProfileWriteFixture f;
    Task<bool> t = f.begin({2, 500, row.mode, 30, row.curve});
    EXPECT_EQ(f.finish(t), std::make_pair(true, std::int64_t{1200})) << row.mode;
    EXPECT_EQ(f.rig.calls.size(), 3u);
    EXPECT_EQ(f.progress.back(),
              (std::pair<std::int64_t, std::string>{900, "Verifying profile 2..."}));
  }
}

// Temperatures are held to 250 to 650 and hold times to 0 to 90. A hold of 5 is written and kept
// as 5; the minimum of 15 used when the older single value is loaded does not apply here.
TEST(WriteProfileAndVerify, ClampsTheTemperatureAndTheHoldTimeAndKeepsTheHoldUnraised) {
  struct Row {
    int tempF, hold;
    const char* tempCall;
    const char* holdCall;
    int kept;
  };
  const Row rows[] = {
      {200, 120, "setProfileTemperature(1,250)", "setHoldTime(90,1)", 90},
      {700, -5, "setProfileTemperature(1,650)", "setHoldTime(0,1)", 0},
      {420, 5, "setProfileTemperature(1,420)", "setHoldTime(5,1)", 5},
  };
  for (const Row& row : rows) {
    ProfileWriteFixture f;
    Task<bool> t = f.begin({1, row.tempF, 161, row.hold, std::nullopt});
    EXPECT_TRUE(f.finish(t).first) << row.tempCall;
    EXPECT_EQ(f.rig.texts()[0], row.tempCall);
    EXPECT_EQ(f.rig.texts()[2], row.holdCall);
    EXPECT_EQ(f.holds.valueFor(1), row.kept);
  }
}

TEST(WriteProfileAndVerify, SucceedsAtTheCheckThatSeesTheRigAgreeAndFailsAfterTheTenth) {
  // The rig first reports a different hold time; at check k (1-based) it reports the written one.
  struct Row {
    std::optional<int> agreesAtCheck;
    bool ok;
    std::int64_t at;
  };
  // Check k comes at 900 + 300 * k: the 7th at 3000 and the 10th at 3900. Success on the last
  // check and failure after it therefore end at the same time.
  const Row rows[] = {
      {1, true, 1200}, {7, true, 3000}, {10, true, 3900}, {std::nullopt, false, 3900}};
  for (const Row& row : rows) {
    ProfileWriteFixture f;
    Task<bool> t = f.begin({4, 500, 177, 60, std::nullopt});
    // The hold time is written at 600 and the fake rig patches its record to 60 right away. The
    // differing report has to come after that, or the write would cover it and the first check
    // would succeed.
    f.clock.advance(601ms);  // hold time written
    rig::RigStatePatch kept;
    kept.profileHoldTimes = std::map<int, int>{{4, 40}};
    f.rig.apply(kept);
    if (row.agreesAtCheck) {
      // One millisecond before check k, so the EXPECT_FALSE below proves that the earlier checks
      // did not accept 40.
      f.clock.advanceTo(f.start + 900 + 300 * *row.agreesAtCheck - 1);
      EXPECT_FALSE(t.done());
      rig::RigStatePatch agreed;
      agreed.profileHoldTimes = std::map<int, int>{{4, 60}};
      f.rig.apply(agreed);
    }
    EXPECT_EQ(f.finish(t), std::make_pair(row.ok, row.at));
  }
}

TEST(WriteProfileAndVerify, ARefusedWriteStopsTheSequence) {
  struct Row {
    const char* refused;
    std::size_t calls;
    const char* lastProgress;
  };
  const Row rows[] = {
      {"setProfileTemperature", 1, "Writing profile 5 temp..."},
      {"setProfileMode", 2, "Writing profile 5 mode..."},
      {"setHoldTime", 3, "Writing profile 5 hold time..."},
      {"setProfileCustomCurve", 4, "Writing profile 5 curve..."},
  };
  for (const Row& row : rows) {
    ProfileWriteFixture f;
    f.rig.refuse[row.refused] = true;
    Task<bool> t = f.begin({5, 450, 241, 30, CURVE});
    EXPECT_FALSE(f.finish(t).first) << row.refused;
    // The refused call is counted too, as the fake records it before answering false.
    EXPECT_EQ(f.rig.calls.size(), row.calls) << row.refused;
    EXPECT_EQ(f.progress.back().second, row.lastProgress);
    // A refusal ends the task at once, with no wait or verification left on the clock.
    EXPECT_EQ(f.clock.pendingTimers(), 0u);
  }
}

}  // namespace
}  // namespace trovik::app
