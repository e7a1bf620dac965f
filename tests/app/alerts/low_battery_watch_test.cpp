/*
 * Tests the low-battery rules alone, feeding readings to a watch and comparing the alert each one
 * returns. A warning latches so that one dip warns once, and the cases show what sets, keeps and
 * clears that latch.
 */
#include "app/alerts/low_battery_watch.h"

#include <gtest/gtest.h>

#include <vector>

namespace trovik::app {
namespace {

struct BatteryStep {
  BatteryInput input;
  LowBatteryAlert expected;
};

constexpr LowBatteryAlert NONE{};
constexpr LowBatteryAlert DIALOG{.openDialog = true, .notify = false};

BatteryInput on(int battery) {
  return {true, battery, false};
}

// Starts with a fresh watch, so nothing carries over between two calls in one test.
void play(const std::vector<BatteryStep>& steps, LowBatteryRules rules = {}, bool visible = true) {
  LowBatteryWatch watch;
  for (std::size_t i = 0; i < steps.size(); ++i)
    EXPECT_EQ(watch.check(steps[i].input, rules, visible), steps[i].expected)
        << "step " << i << " battery " << steps[i].input.battery;
}

// The threshold itself counts as low: 21 is quiet, 20 warns. Rising to 22 ends the dip, so the
// next 20 warns again.
TEST(LowBatteryWatchTest, WarnsOncePerDipBelowTheThreshold) {
  play({{on(25), NONE},
        {on(21), NONE},
        {on(20), DIALOG},
        {on(19), NONE},
        {on(18), NONE},
        {on(22), NONE},
        {on(20), DIALOG}});
}

TEST(LowBatteryWatchTest, ConnectingBelowTheThresholdWarnsAtOnce) {
  play({{on(12), DIALOG}, {on(11), NONE}});
}

TEST(LowBatteryWatchTest, ZeroAndOutOfRangeReadingsNeverWarnNorCount) {
  play({{on(0), NONE}, {on(-3), NONE}, {on(101), NONE}, {on(15), DIALOG}});
}

TEST(LowBatteryWatchTest, ChargingForgetsTheReadingButKeepsTheLatch) {
  play({{on(18), DIALOG}, {{true, 17, true}, NONE}, {on(17), NONE}});
  // Plugged in at 17 gives no warning, but unplugging at the same level does, as the charging
  // reading was not kept.
  play({{{true, 17, true}, NONE}, {on(17), DIALOG}});
}

TEST(LowBatteryWatchTest, DisconnectClearsTheLatch) {
  play({{on(18), DIALOG}, {{false, 18, false}, NONE}, {on(18), DIALOG}});
}

TEST(LowBatteryWatchTest, BackgroundCrossingNotifiesEvenWhenTheDialogWasDismissed) {
  // The rules are warning on, threshold, dismissed for good.
  play({{on(19), {.openDialog = false, .notify = true}}}, {true, 20, true}, false);
  play({{on(19), NONE}}, {true, 20, true}, true);
  play({{on(19), {.openDialog = true, .notify = true}}}, {true, 20, false}, false);
}

TEST(LowBatteryWatchTest, WarningOffStillLatchesTheDip) {
  LowBatteryWatch watch;
  EXPECT_EQ(watch.check(on(19), {false, 20, false}, false), NONE);
  EXPECT_TRUE(watch.latched());
  // The dip was latched while the warning was off, so switching it on stays quiet until rearm().
  EXPECT_EQ(watch.check(on(18), {true, 20, false}, false), NONE);
  watch.rearm();
  EXPECT_EQ(watch.check(on(18), {true, 20, false}, true), DIALOG);
}

}  // namespace
}  // namespace trovik::app
