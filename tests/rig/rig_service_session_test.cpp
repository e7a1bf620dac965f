/*
 * Drives RigService through whole heating sessions: start, stop, added time, temperature nudges,
 * stealth, cleaning and the statistics request that follows a session. Commands patch the record
 * at once and then write a control frame, so a report the rig sent earlier could undo them. Many
 * tests therefore place a report just inside and exactly at the end of a hold-off window. Others
 * let a write fail or leave out the first status report, to see whether the patch is rolled back.
 * Parameter tables cover the command windows, the extension limits and the offset limits.
 */
#include <gtest/gtest.h>

#include "rig/frames.h"
#include "tests/rig/rig_service_fixture.h"

namespace trovik::rig::testing {
namespace {

TEST_F(RigServiceTest, ControlFrameRestatesTheRecord) {
  linkWithSettings(OLD_FIRMWARE, A9{.profile = 2, .lightMode = 26, .autoOff = 15});
  // The frame is built from the last report, not from defaults: profile 2 at index 3, light mode
  // 26 as 0x1A at index 6, and brightness 100 as 0x64 at index 13. The second byte, 0x14, is the
  // frame's length of 20.
  EXPECT_EQ(svc().buildB9(true, 0),
            (Bytes{0xB9, 0x14, 0x00, 0x02, 0x00, 0x01, 0x1A, 0x01, 0x0F, 0x0F,
                   0xAA, 0xAA, 0x00, 0x64, 0x00, 0x00, 0x00, 0x00, 0x00, 0xB9}));
  // Values in the third argument replace those on record for this frame only.
  Bytes overridden = svc().buildB9(false, 12, {.profile = 4, .brightness = 7, .offset = 20});
  EXPECT_EQ(overridden[B9_PROFILE], 4);
  EXPECT_EQ(overridden[B9_HEAT], 0x00);
  EXPECT_EQ(overridden[B9_EXT], 9) << "extensions are clamped to 9";
  EXPECT_EQ(overridden[B9_BRIGHT], 7);
  EXPECT_EQ(overridden[B9_OFFSET], 0x00) << "no offset byte before quick-adjust firmware";
}

TEST_F(RigServiceTest, ControlFrameUsesProfileOneBeforeAnyReportAndUnitAndOffsetOnNewFirmware) {
  EXPECT_EQ(svc().buildB9(false, 0)[B9_PROFILE], 1);
  linkWithSettings(QA_FIRMWARE, A9{.unit = 12});
  EXPECT_EQ(state().rigUnit, TempUnit::C);
  EXPECT_EQ(svc().buildB9(false, 0)[B9_UNIT], 12);
  // -80 is clamped to -50 and sent as a two's complement byte: 256 - 50 = 206, or 0xCE.
  EXPECT_EQ(svc().buildB9(true, 0, {.offset = -80})[B9_OFFSET], 0xCE) << "-50 after clamping";
}

// ---- The 500 ms command windows ----

enum class Op { Start, Stop, AddTime, StartThenStop, StopThenStart };
// The delay in after counts from the last command of the case, and heating is what the record
// should say once the report has been handled.
struct WindowCase {
  const char* name;
  Op op;
  bool rigSaysHeating;
  std::chrono::milliseconds after;
  bool heating;
};
// GoogleTest finds this overload by argument lookup and prints the case name in failures; without
// it the struct would appear as raw bytes.
void PrintTo(const WindowCase& c, std::ostream* os) {
  *os << c.name;
}
class CommandWindow : public RigServiceTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(CommandWindow, StatusReportDoesNotUndoARecentCommand) {
  const WindowCase& c = GetParam();
  // Cases that begin with a stop or added time need a rig that already reports heating.
  const bool startsIdle = c.op == Op::Start || c.op == Op::StartThenStop;
  linkWithSettings(QA_FIRMWARE, A9{.heating = !startsIdle, .countdown = 30});
  // A 30 s hold leaves room for extensions, without which addTime would be refused.
  run(svc().setHoldTime(30));
  if (c.op == Op::Start) {
    ASSERT_TRUE(run(svc().startHeat()));
  }
  if (c.op == Op::Stop) {
    ASSERT_TRUE(run(svc().stopHeat()));
  }
  if (c.op == Op::AddTime) {
    ASSERT_TRUE(run(svc().startHeat()));
    // One second outlasts the 500 ms window of the start, so only the window opened by addTime can
    // hold off the report.
    clock.advance(1s);
    ASSERT_TRUE(run(svc().addTime()));
  }
  if (c.op == Op::StartThenStop) {
    ASSERT_TRUE(run(svc().startHeat()));
    // The stop comes 200 ms after the start and the report 100 ms later, when the start's own 500
    // ms would still be running. The stop has to decide the outcome.
    clock.advance(200ms);
    ASSERT_TRUE(run(svc().stopHeat()));
  }
  if (c.op == Op::StopThenStart) {
    ASSERT_TRUE(run(svc().stopHeat()));
    clock.advance(200ms);
    ASSERT_TRUE(run(svc().startHeat()));
  }
  clock.advance(c.after);
  report(A9{.heating = c.rigSaysHeating, .countdown = 25});
  EXPECT_EQ(state().heating, c.heating);
}

// The limit is exclusive: at 499 ms a contradicting report is ignored, at 500 ms it is taken. The
// stale rows send a report that still shows the state before the latest command.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandWindow,
    ::testing::Values(
        WindowCase{"start_200ms", Op::Start, false, 200ms, true},
        WindowCase{"start_499ms", Op::Start, false, 499ms, true},
        WindowCase{"start_500ms", Op::Start, false, 500ms, false},
        WindowCase{"start_600ms", Op::Start, false, 600ms, false},
        WindowCase{"stop_499ms", Op::Stop, true, 499ms, false},
        WindowCase{"stop_500ms", Op::Stop, true, 500ms, true},
        WindowCase{"add_time_499ms", Op::AddTime, false, 499ms, true},
        WindowCase{"add_time_500ms", Op::AddTime, false, 500ms, false},
        // Only the latest command holds reports off.
        WindowCase{"stop_200ms_after_start", Op::StartThenStop, false, 100ms, false},
        WindowCase{"stop_200ms_after_start_stale", Op::StartThenStop, true, 100ms, false},
        WindowCase{"start_200ms_after_stop", Op::StopThenStart, true, 100ms, true},
        WindowCase{"start_200ms_after_stop_stale", Op::StopThenStart, false, 100ms, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RigServiceTest, CountdownAndExtensionsAreLeftOutWithin500msOfAddTime) {
  linkWithSettings();
  run(svc().setHoldTime(30));
  ASSERT_TRUE(run(svc().startHeat()));
  report(A9{.heating = true, .countdown = 30});
  ASSERT_TRUE(run(svc().addTime()));
  EXPECT_EQ(state().countdown, 40);
  clock.advance(499ms);
  // This report is from before the extension: taking it would put the countdown back from 40 to 29
  // and the extension count back to 0.
  report(A9{.heating = true, .countdown = 29, .extensions = 0});
  EXPECT_EQ(state().countdown, 40);
  EXPECT_EQ(state().sessionExtend, 1);
  clock.advance(1ms);
  report(A9{.heating = true, .countdown = 39, .extensions = 1});
  EXPECT_EQ(state().countdown, 39);
}

// ---- Settings echo ----

TEST_F(RigServiceTest, SettingsBytesWithin1500msOfALocalChangeAreNotTaken) {
  linkWithSettings();
  // One changed setting protects them all: only brightness is set here, yet the light mode,
  // shut-off time and haptic bytes are ignored for the same 1500 ms.
  ASSERT_TRUE(run(svc().setBrightness(40)));
  EXPECT_EQ(frames(0xB9).back()[B9_BRIGHT], 40);
  clock.advance(1499ms);
  report(A9{.lightMode = 3, .autoOff = 5, .haptic = false, .battery = 55, .brightness = 100});
  EXPECT_EQ(state().brightness, 40);
  EXPECT_EQ(state().lightMode, 26);
  EXPECT_EQ(state().autoShutOff, 15);
  EXPECT_TRUE(state().haptic);
  EXPECT_EQ(state().battery, 55) << "the rest of the report is taken";
  clock.advance(1ms);
  report(A9{.lightMode = 3, .autoOff = 5, .haptic = false, .brightness = 100});
  EXPECT_EQ(state().brightness, 100);
  EXPECT_EQ(state().lightMode, 3);
  EXPECT_EQ(state().autoShutOff, 5);
  EXPECT_FALSE(state().haptic);
}

TEST_F(RigServiceTest, ProfileTemperatureReportCountsAndSetsTheTargetOnlyForTheActiveProfile) {
  linkWithSettings(QA_FIRMWARE, A9{.profile = 2, .temp = 410});
  // This has to be a copy, because state() returns a reference to the live record and the counts
  // would otherwise be compared with themselves.
  const RigState before = state();
  notify({0xA3, 0x05, 0x03, 0x01, 0xF4});  // profile 3 at 500 °F: not the active one
  EXPECT_EQ(state().a3ReceivedCount, before.a3ReceivedCount + 1);
  EXPECT_EQ(state().linkA3, before.linkA3 + 1);
  EXPECT_EQ(state().profileTemps.at(3), 500);
  EXPECT_EQ(state().targetTemp, before.targetTemp);

  notify({0xA3, 0x05, 0x02, 0x01, 0xC2});  // profile 2 at 450 °F: the active one
  EXPECT_EQ(state().a3ReceivedCount, before.a3ReceivedCount + 2);
  EXPECT_EQ(state().linkA3, before.linkA3 + 2);
  EXPECT_EQ(state().profileTemps.at(2), 450);
  EXPECT_EQ(state().targetTemp, 450);
}

TEST_F(RigServiceTest, StatusReportWithAnUnknownModeByteFallsBackToTheStoredMode) {
  // The first report stores profile 1's mode (Descent) and makes it active; the session's
  // mode follows reports of the active profile only, so it is not Descent yet.
  linkWithSettings(QA_FIRMWARE, A9{.profile = 1, .mode = 193});
  ASSERT_EQ(state().profileModes.at(1), 193);
  // Without this check the test could pass with no fallback at all, if the session's mode were 193
  // already.
  ASSERT_NE(state().heatMode, 193);
  report(A9{.profile = 1, .mode = 0x42});  // the active profile with a byte that is no mode
  EXPECT_EQ(state().heatMode, 193);
  EXPECT_EQ(state().profileModes.at(1), 193) << "the stored mode is kept";
}

TEST_F(RigServiceTest, ShortStatusReportKeepsBrightnessAndReadsNoCharging) {
  linkWithSettings(QA_FIRMWARE, A9{.charging = true, .brightness = 60});
  EXPECT_TRUE(state().charging);
  // Cutting the report to 17 bytes removes index 17, charging, and index 18, brightness. Missing
  // charging reads as false, while missing brightness keeps the earlier 60. Extensions sit at
  // index 15 and are still read.
  report(A9{.extensions = 2, .charging = true, .brightness = 10, .length = 17});
  EXPECT_EQ(state().brightness, 60);
  EXPECT_FALSE(state().charging);
  EXPECT_EQ(state().sessionExtend, 2);
}

// ---- Waiting for the rig's settings ----

TEST_F(RigServiceTest, StartHeatGivesUpAfterThreeSecondsWithoutSettingsAndRestores) {
  bridge.readValue = {};
  ASSERT_TRUE(connectManually());
  bridge.calls.clear();
  // The copy, not a reference, preserves the values from before the optimistic patch, which the
  // test expects back after the timeout.
  const auto before = state();
  Task<bool> t = begin(svc().startHeat());
  EXPECT_TRUE(state().heating) << "optimistic";
  clock.advance(2999ms);
  EXPECT_FALSE(t.done());
  clock.advance(1ms);
  ASSERT_TRUE(t.done());
  EXPECT_FALSE(t.result());
  EXPECT_EQ(state().heating, before.heating);
  EXPECT_EQ(state().countdown, before.countdown);
  EXPECT_EQ(state().sessionExtend, before.sessionExtend);
  EXPECT_EQ(state().sessionMaxReached, before.sessionMaxReached);
  EXPECT_EQ(state().maxExtensions, before.maxExtensions);
  // A control frame restates every setting, so sending one before the rig has reported would
  // overwrite its settings with defaults.
  EXPECT_TRUE(frames(0xB9).empty());
  EXPECT_TRUE(log.contains(
      "[BLE] rig hasn't reported its settings yet; not sending b9 with guessed values"));
}

TEST_F(RigServiceTest, SettingsArrivingJustBeforeTheLimitLetTheFrameGo) {
  ASSERT_TRUE(connectManually());
  Task<bool> t = begin(svc().setHaptic(false));
  // The wait polls every 50 ms, so a report at 2999 ms is first seen by the check at 3000 ms. That
  // last check must look for settings before giving up.
  clock.advance(2999ms);
  report(A9{});
  clock.advance(1ms);
  ASSERT_TRUE(t.done());
  EXPECT_TRUE(t.result());
  ASSERT_EQ(frames(0xB9).size(), 1u);
  EXPECT_EQ(writeTimes().back(), clock.nowMs()) << "sent at the 50 ms check that saw it";
}

TEST_F(RigServiceTest, SettingsWaitEndsWhenTheLinkDrops) {
  ASSERT_TRUE(connectManually());
  Task<bool> t = begin(svc().setBrightness(10));
  clock.advance(100ms);
  // The drop at 100 ms is noticed by the next poll at 150 ms, so the caller does not sit out the
  // full three seconds.
  bridge.drop(DEV);
  clock.advance(50ms);
  ASSERT_TRUE(t.done());
  EXPECT_FALSE(t.result());
  EXPECT_TRUE(frames(0xB9).empty());
}

// ---- Sessions ----

TEST_F(RigServiceTest, StartHeatPatchesTheSessionFromTheHoldTime) {
  linkWithSettings();
  run(svc().setHoldTime(30));
  ASSERT_TRUE(run(svc().startHeat()));
  EXPECT_TRUE(state().heating);
  EXPECT_EQ(state().countdown, 30);
  // The limit is the number of 10 s steps from the hold time up to 90 s: (90 - 30) / 10 = 6.
  EXPECT_EQ(state().maxExtensions, 6);
  EXPECT_EQ(state().tempOffset, 0);
  Bytes b9 = frames(0xB9).back();
  EXPECT_EQ(b9[B9_HEAT], 0xAA);
  EXPECT_EQ(b9[B9_OFFSET], 0);
}

TEST_F(RigServiceTest, StopHeatRestoresWhenTheWriteFails) {
  linkWithSettings(QA_FIRMWARE, A9{.heating = true, .countdown = 20});
  // A second report is needed because the first one is the rise, which sets the extension count to
  // zero whatever its byte says.
  report(A9{.heating = true, .countdown = 20, .extensions = 1});
  bridge.failNext(ble::CMD_WRITE, "Write timed out");
  EXPECT_FALSE(run(svc().stopHeat()));
  EXPECT_TRUE(state().heating);
  EXPECT_EQ(state().countdown, 20);
  EXPECT_EQ(state().sessionExtend, 1);
  EXPECT_TRUE(log.contains("[BLE] write failed: Write timed out"));
}

TEST_F(RigServiceTest, StealthFireLightsTheFrameButNotTheRecordAndKeepsItsPatchOnFailure) {
  linkWithSettings(QA_FIRMWARE, A9{.brightness = 0});
  ASSERT_TRUE(run(svc().stealthFire()));
  // The frame overrides brightness with 100 while the record keeps the user's 0.
  EXPECT_EQ(frames(0xB9).back()[B9_BRIGHT], 100);
  EXPECT_EQ(state().brightness, 0);
  run(svc().stopHeat());
  bridge.failNext(ble::CMD_WRITE, "Write timed out");
  EXPECT_FALSE(run(svc().stealthFire()));
  EXPECT_TRUE(state().heating) << "no restore for stealth fire";
}

// For a refused call, newCountdown equals the last reported countdown, since nothing may change.
struct AddTimeCase {
  const char* name;
  int hold;
  int countdown;
  int extend;  // extensions already used
  bool maxReached;
  bool ok;
  int newCountdown;
};
void PrintTo(const AddTimeCase& c, std::ostream* os) {
  *os << c.name;
}
class AddTime : public RigServiceTest, public ::testing::WithParamInterface<AddTimeCase> {};

TEST_P(AddTime, ExtendsWithinTheSessionLimits) {
  const AddTimeCase& c = GetParam();
  linkWithSettings();
  run(svc().setHoldTime(c.hold));
  ASSERT_TRUE(run(svc().startHeat()));
  // Moves past the 500 ms window of startHeat, so that the reports below are taken.
  clock.advance(1s);
  report(A9{.heating = true, .countdown = c.countdown});  // the rise
  // The rise resets the extension count, so the used extensions can only be set by a further
  // report.
  report(A9{.heating = true, .countdown = c.countdown, .extensions = c.extend});
  // A countdown of 90 marks the session as having reached its maximum, which alone must block the
  // call even with extensions left.
  if (c.maxReached) report(A9{.heating = true, .countdown = 90, .extensions = c.extend});
  bridge.calls.clear();
  EXPECT_EQ(run(svc().addTime()), c.ok);
  EXPECT_EQ(frames(0xB9).size(), c.ok ? 1u : 0u);
  EXPECT_EQ(state().countdown, c.newCountdown);
  if (c.ok) {
    EXPECT_EQ(frames(0xB9).back()[B9_EXT], c.extend + 1);
  }
}

// The second row shows the cap: 85 + 10 would be 95, so the countdown stops at 90. A hold time of
// 90 leaves (90 - 90) / 10 = 0 extensions, so that row is refused from the outset.
INSTANTIATE_TEST_SUITE_P(
    Table, AddTime,
    ::testing::Values(AddTimeCase{"adds_ten", 30, 25, 0, false, true, 35},
                      AddTimeCase{"countdown_85_becomes_90", 30, 85, 2, false, true, 90},
                      AddTimeCase{"all_extensions_used", 30, 25, 6, false, false, 25},
                      AddTimeCase{"hold_90_allows_none", 90, 60, 0, false, false, 60},
                      AddTimeCase{"max_reached", 30, 25, 0, true, false, 90}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RigServiceTest, CountdownOf90SetsMaxReachedAndTheNextRiseClearsIt) {
  linkWithSettings(QA_FIRMWARE, A9{.heating = true, .countdown = 60});
  report(A9{.heating = true, .countdown = 89});
  EXPECT_FALSE(state().sessionMaxReached);
  report(A9{.heating = true, .countdown = 90});
  EXPECT_TRUE(state().sessionMaxReached);
  report(A9{.heating = false});
  run(svc().setHoldTime(40));
  // The rise clears the maximum flag and ignores the 3 in the extensions byte. The new limit
  // follows the changed hold time: (90 - 40) / 10 = 5.
  report(A9{.heating = true, .countdown = 40, .extensions = 3});
  EXPECT_FALSE(state().sessionMaxReached);
  EXPECT_EQ(state().sessionExtend, 0) << "a rise starts the count afresh";
  EXPECT_EQ(state().maxExtensions, 5);
}

TEST_F(RigServiceTest, RiseWithoutHoldTimeTakesTheReportedCountdown) {
  linkWithSettings();
  report(A9{.heating = true, .countdown = 60});
  // No hold time is known, so the first countdown stands in for it: (90 - 60) / 10 = 3.
  EXPECT_EQ(state().maxExtensions, 3);
}

// ---- Quick adjust ----

struct NudgeCase {
  const char* name;
  // Points at one of the fixture's firmware constants, which live for the whole run, so the
  // pointer stays valid in the stored case.
  const std::string* firmware;
  bool heating;
  std::vector<int> steps;  // directions before the checked one
  int direction;
  bool ok;
  // The offset after the checked nudge; if that is refused, it is what the earlier steps left
  // behind.
  int offset;
};
void PrintTo(const NudgeCase& c, std::ostream* os) {
  *os << c.name;
}
class Nudge : public RigServiceTest, public ::testing::WithParamInterface<NudgeCase> {};

TEST_P(Nudge, MovesTheOffsetInFiveDegreeStepsUpTo50) {
  const NudgeCase& c = GetParam();
  linkWithSettings(*c.firmware);
  if (c.heating) {
    ASSERT_TRUE(run(svc().startHeat()));
  }
  for (int d : c.steps) ASSERT_TRUE(run(svc().nudgeTemp(d)));
  // Forgets the frames of the start and the earlier steps, so the count below belongs to the
  // checked nudge alone.
  bridge.calls.clear();
  EXPECT_EQ(run(svc().nudgeTemp(c.direction)), c.ok);
  EXPECT_EQ(state().tempOffset, c.offset);
  ASSERT_EQ(frames(0xB9).size(), c.ok ? 1u : 0u);
  if (c.ok) {
    // Negative offsets travel as two's complement, so -5 is expected as 0xFB.
    EXPECT_EQ(frames(0xB9)[0][B9_OFFSET], static_cast<std::uint8_t>(c.offset & 0xFF));
  }
}

// Round brackets matter: they make nine elements of +1, which is 9 x 5 = 45, whereas braces would
// make the two elements 9 and 1.
const std::vector<int> NINE_UP(9, +1);
const std::vector<int> TEN_UP(10, +1);
const std::vector<int> TEN_DOWN(10, -1);
INSTANTIATE_TEST_SUITE_P(
    Table, Nudge,
    ::testing::Values(
        NudgeCase{"up_from_45_writes_0x32", &QA_FIRMWARE, true, NINE_UP, +1, true, 50},
        NudgeCase{"up_from_50_refused", &QA_FIRMWARE, true, TEN_UP, +1, false, 50},
        NudgeCase{"down_from_minus_50_refused", &QA_FIRMWARE, true, TEN_DOWN, -1, false, -50},
        NudgeCase{"down_once", &QA_FIRMWARE, true, {}, -1, true, -5},
        NudgeCase{"not_heating", &QA_FIRMWARE, false, {}, +1, false, 0},
        NudgeCase{"old_firmware", &OLD_FIRMWARE, true, {}, +1, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RigServiceTest, NudgeRestoresTheOffsetOnFailureAndHoldsOffEchoes) {
  linkWithSettings();
  ASSERT_TRUE(run(svc().startHeat()));
  clock.advance(1s);
  ASSERT_TRUE(run(svc().nudgeTemp(+1)));
  clock.advance(1499ms);
  // An echo with the old offset arrives 1499 ms after the nudge and must not reset it; the limit
  // is 1500 ms.
  report(A9{.offset = 0, .heating = true});
  EXPECT_EQ(state().tempOffset, 5);
  clock.advance(1ms);
  report(A9{.offset = 5, .heating = true});
  bridge.failNext(ble::CMD_WRITE, "Write timed out");
  EXPECT_FALSE(run(svc().nudgeTemp(+1)));
  // The failed nudge returns to 5, the value before it, not to zero.
  EXPECT_EQ(state().tempOffset, 5);
}

TEST_F(RigServiceTest, OffsetAndUnitAreZeroAndFahrenheitOnOldFirmware) {
  linkWithSettings(OLD_FIRMWARE);
  // The offset and unit bytes are ignored on this firmware, and 204 is kept as it stands, without
  // conversion from Celsius.
  report(A9{.offset = 10, .temp = 204, .unit = 12});
  EXPECT_EQ(state().tempOffset, 0);
  EXPECT_EQ(state().rigUnit, TempUnit::F);
  EXPECT_EQ(state().temperature, 204);
  EXPECT_FALSE(run(svc().setRigUnit(TempUnit::C)));
}

TEST_F(RigServiceTest, SetRigUnitWritesTheCelsiusCodeAndKeepsItThroughEchoes) {
  linkWithSettings();
  ASSERT_TRUE(run(svc().setRigUnit(TempUnit::C)));
  EXPECT_EQ(frames(0xB9).back()[B9_UNIT], 12);
  // This echo still carries the old code 15 for Fahrenheit. It is ignored now and accepted once
  // 1500 ms have passed.
  report(A9{.unit = 15});
  EXPECT_EQ(state().rigUnit, TempUnit::C);
  clock.advance(1500ms);
  report(A9{.unit = 15});
  EXPECT_EQ(state().rigUnit, TempUnit::F);
}

// ---- Advanced Stealth and statistics ----

TEST_F(RigServiceTest, StealthRaisesBrightnessOnARiseAndLowersItOnAFall) {
  linkWithSettings(QA_FIRMWARE, A9{.brightness = 0});
  svc().setStealthMode(true);
  report(A9{.heating = true, .countdown = 30, .brightness = 0});
  ASSERT_EQ(frames(0xB9).size(), 1u);
  EXPECT_EQ(frames(0xB9)[0][B9_BRIGHT], 100);
  EXPECT_EQ(frames(0xB9)[0][B9_HEAT], 0xAA);
  // Two seconds is beyond the 1500 ms settings window, so if the reported 100 is ignored below,
  // stealth mode is the reason.
  clock.advance(2s);
  report(A9{.heating = false, .brightness = 100});
  ASSERT_EQ(frames(0xB9).size(), 2u);
  EXPECT_EQ(frames(0xB9)[1][B9_BRIGHT], 0);
  EXPECT_EQ(state().brightness, 0) << "brightness bytes are not taken under stealth";
}

TEST_F(RigServiceTest, StealthBrightnessFailureIsLogged) {
  linkWithSettings();
  svc().setStealthMode(true);
  // The brightness write is started by a report, with no caller to receive its result, so the log
  // is the only place the failure shows.
  bridge.failNext(ble::CMD_WRITE, "Write timed out");
  report(A9{.heating = true});
  EXPECT_TRUE(log.contains("[BLE] stealth brightness failed"));
}

TEST_F(RigServiceTest, StatisticsAreRequestedTwoSecondsAfterASessionEnds) {
  linkWithSettings(QA_FIRMWARE, A9{.heating = true});
  report(A9{.heating = false});
  clock.advance(1999ms);
  EXPECT_TRUE(frames(0xB1).empty());
  clock.advance(1ms);
  ASSERT_EQ(frames(0xB1).size(), 1u);
  // The exact match works because the virtual clock stands still between the write and this
  // comparison.
  EXPECT_EQ(frames(0xB1)[0], timeFrame(clock.localTime()));
}

TEST_F(RigServiceTest, NewSessionWithinTwoSecondsCancelsTheStatisticsRequest) {
  linkWithSettings(QA_FIRMWARE, A9{.heating = true});
  report(A9{.heating = false});
  clock.advance(1500ms);
  // The new rise comes 500 ms before the request is due. Advancing five more seconds passes that
  // moment and shows the request was cancelled, not merely late.
  report(A9{.heating = true});
  clock.advance(5s);
  EXPECT_TRUE(frames(0xB1).empty());
}

// ---- Cleaning assist and the write queue ----

TEST_F(RigServiceTest, CleaningFramesAndNoWritesWithoutALink) {
  // With no link the call fails at once and never reaches the bridge.
  EXPECT_FALSE(run(svc().startClean()));
  EXPECT_EQ(bridge.count(ble::CMD_WRITE), 0u);
  linkWithSettings();
  EXPECT_TRUE(run(svc().startClean()));
  EXPECT_TRUE(run(svc().stopClean()));
  EXPECT_EQ(bridge.writtenFrames(),
            (std::vector<Bytes>{{0xC6, 0x04, 0xAA, 0xC6}, {0xC6, 0x04, 0x00, 0xC6}}));
}

TEST_F(RigServiceTest, WritesRunOneAtATimeAndAFailureDoesNotBlockLaterOnes) {
  linkWithSettings();
  // All three operations start at the same instant, so any overlap would show in the write times.
  // At 30 ms each they begin at 0, 30 and 60 and finish at 90; the failed one holds its place in
  // the queue just as long.
  bridge.delay(ble::CMD_WRITE, 30ms);
  bridge.failNext(ble::CMD_WRITE, "Write timed out");
  Task<bool> a = begin(svc().startClean());
  Task<bool> b = begin(svc().stopClean());
  Task<bool> c = begin(svc().setTemperature(480));
  clock.advance(90ms);
  ASSERT_TRUE(a.done() && b.done() && c.done());
  EXPECT_FALSE(a.result());
  EXPECT_TRUE(b.result());
  EXPECT_TRUE(c.result());
  const auto t0 = writeTimes()[0];
  EXPECT_EQ(writeTimes(), (std::vector<std::int64_t>{t0, t0 + 30, t0 + 60}));
  // The temperature frame comes third, so queued writes keep the order in which they were started.
  EXPECT_EQ(bridge.writtenFrames()[2][0], 0xB3);
}

}  // namespace
}  // namespace trovik::rig::testing
