/*
 * Exercises how RigService keeps each profile's temperature, hold time, heat mode and custom curve
 * in step between its own record, the rig and the preference store. The tests call setters and
 * compare the written frames with expected bytes, or feed in report bytes and look at the record
 * and the stored JSON. The two directions differ in what they update and store, and that split is
 * what the expectations pin down. Time comes from a virtual clock, so a hold-off window can be
 * checked one millisecond before its end and exactly at it.
 */
#include <gtest/gtest.h>

#include "rig/frames.h"
#include "tests/rig/rig_service_fixture.h"

namespace trovik::rig::testing {
namespace {

// Two points must go: 240 °F, and whatever exceeds six points. Dropping 240 first leaves seven,
// and the cut to six then removes 460. Cutting first would lose 450 as well, so the order matters.
const Curve EIGHT_POINTS{{400, 0},  {240, 5},  {410, 10}, {420, 15},
                         {430, 20}, {440, 25}, {450, 30}, {460, 35}};

TEST_F(RigServiceTest, CustomCurveWritesModeThenBothHalvesA100msApart) {
  linkWithSettings(QA_FIRMWARE, A9{.profile = 2});
  const auto t0 = clock.nowMs();
  ASSERT_TRUE(run(svc().setCustomCurve(EIGHT_POINTS)));
  const Curve kept{{400, 0}, {410, 10}, {420, 15}, {430, 20}, {440, 25}, {450, 30}};
  auto [ba, bb] = curveFrames(2, kept);
  EXPECT_EQ(bridge.writtenFrames(), (std::vector<Bytes>{heatModeFrame(2, 241), ba, bb}));
  EXPECT_EQ(writeTimes(), (std::vector<std::int64_t>{t0, t0 + 100, t0 + 200}));
  EXPECT_EQ(state().customCurve, kept);
  EXPECT_EQ(state().profileCustomCurves.at(2), kept);
  EXPECT_EQ(state().heatMode, 241);
  EXPECT_EQ(state().profileModes.at(2), 161) << "profileModes is left to the rig's reports";
}

TEST_F(RigServiceTest, TwoPointCurveZeroFillsAndTheResultIsTheSecondHalfs) {
  linkWithSettings();
  // Only the mode frame fails here, yet the call still returns true, because the result is taken
  // from the last of the three writes.
  bridge.failNext(ble::CMD_WRITE, "Write timed out");  // the mode frame
  ASSERT_TRUE(run(svc().setProfileCustomCurve(3, {{400, 0}, {450, 15}})));
  const auto written = bridge.writtenFrames();
  ASSERT_EQ(written.size(), 3u);
  // Each point takes five bytes: °F, °C and seconds. 400 °F is 0x0190, its 204 °C is 0x00CC, and
  // the time is 0. 450 °F gives 0x01C2, 0x00E8 and 0x0F for 15 s. The unused third point stays
  // zero.
  EXPECT_EQ(written[1], (Bytes{0xBA, 0x13, 0x03, 0x01, 0x90, 0x00, 0xCC, 0x00, 0x01, 0xC2, 0x00,
                               0xE8, 0x0F, 0x00, 0x00, 0x00, 0x00, 0x00, 0xBA}));
  Bytes emptyHalf(19, 0);
  emptyHalf[0] = emptyHalf[18] = 0xBB;
  emptyHalf[1] = 0x13;
  emptyHalf[2] = 0x03;
  EXPECT_EQ(written[2], emptyHalf);
  EXPECT_TRUE(state().customCurve.empty()) << "profile 3 is not the active one";

  bridge.delay(ble::CMD_WRITE, 0ms);
  // Three failures cover the mode frame and both halves, which go out at 0, 100 and 200 ms. This
  // time the second half fails too, so the result is false.
  bridge.failNext(ble::CMD_WRITE, "Write timed out", 3);
  Task<bool> failing = begin(svc().setProfileCustomCurve(3, {{400, 0}}));
  clock.advance(200ms);
  ASSERT_TRUE(failing.done());
  EXPECT_FALSE(failing.result());
}

TEST_F(RigServiceTest, SetTemperatureClampsAndLeavesTheProfileMapToTheRig) {
  linkWithSettings();
  // 700 is clamped to 650 °F, which is 343 °C or 0x0157, hence the 0x01 and 0x57 checked below.
  ASSERT_TRUE(run(svc().setTemperature(700)));
  EXPECT_EQ(state().targetTemp, 650);
  EXPECT_EQ(bridge.writtenFrames().back(), profileTemperatureFrame(1, 650));
  EXPECT_EQ(bridge.writtenFrames().back()[5], 0x01);  // 343 °C high byte
  EXPECT_EQ(bridge.writtenFrames().back()[6], 0x57);
  EXPECT_TRUE(state().profileTemps.empty());
  // The temperature is the big-endian pair 0x028A, which is 650. This report, not the setter,
  // fills the profile map and stores it.
  notify({0xA3, 0x05, 0x01, 0x02, 0x8A});  // profile 1 at 650 °F
  EXPECT_EQ(state().profileTemps.at(1), 650);
  EXPECT_EQ(prefs.values["switch2_profile_temps"], R"({"1":650})");
}

TEST_F(RigServiceTest, HoldTimeIsClampedAndGoesToProfileOneBeforeAnyReport) {
  ASSERT_TRUE(connectManually());
  bridge.calls.clear();
  ASSERT_TRUE(run(svc().setHoldTime(20)));
  EXPECT_EQ(bridge.writtenFrames().back(), holdTimeFrame(1, 20));
  // 120 s is clamped to 90, which is 0x5A. Both the frame and the stored JSON carry the clamped
  // value.
  ASSERT_TRUE(run(svc().setHoldTime(120, 4)));
  EXPECT_EQ(bridge.writtenFrames().back(), (Bytes{0xB7, 0x06, 0x04, 0x00, 0x5A, 0xB7}));
  EXPECT_EQ(prefs.values["switch2_profile_hold_times"], R"({"1":20,"4":90})");
  EXPECT_EQ(state().holdTime, 20) << "profile 4 is not the active one";
}

TEST_F(RigServiceTest, ProfileTemperatureOutsideOneToFiveIsRefused) {
  linkWithSettings();
  EXPECT_FALSE(run(svc().setProfileTemperature(6, 480)));
  EXPECT_TRUE(log.contains("Profile must be 1-5"));
  EXPECT_EQ(bridge.count(ble::CMD_WRITE), 0u);
  // Unlike setTemperature, this setter stores the profile's value at once, without waiting for a
  // report. 480 °F is 248.9 °C and the frame carries 0xF8, or 248, so the fraction is dropped.
  ASSERT_TRUE(run(svc().setProfileTemperature(1, 480)));
  EXPECT_EQ(state().targetTemp, 480);
  EXPECT_EQ(prefs.values["switch2_profile_temps"], R"({"1":480})");
  EXPECT_EQ(bridge.writtenFrames().back(), (Bytes{0xB3, 0x08, 0x01, 0x01, 0xE0, 0x00, 0xF8, 0xB3}));
}

TEST_F(RigServiceTest, HeatModesPersistFromSetHeatModeButNotFromSetProfileMode) {
  linkWithSettings(QA_FIRMWARE, A9{.profile = 2, .mode = 177});
  EXPECT_EQ(prefs.values["switch2_profile_modes"], R"({"2":177})") << "a valid A9 mode is stored";
  ASSERT_TRUE(run(svc().setHeatMode(193)));
  EXPECT_EQ(bridge.writtenFrames().back(), (Bytes{0xB5, 0x05, 0x02, 0xC1, 0xB5}));
  EXPECT_EQ(prefs.values["switch2_profile_modes"], R"({"2":193})");
  // The record takes mode 225 for profile 4, but the stored JSON still lists profile 2 alone.
  ASSERT_TRUE(run(svc().setProfileMode(4, 225)));
  EXPECT_EQ(state().profileModes.at(4), 225);
  EXPECT_EQ(prefs.values["switch2_profile_modes"], R"({"2":193})");
}

TEST_F(RigServiceTest, ModeWindowHoldsOffStatusAndModeReportsForTwoSeconds) {
  linkWithSettings(QA_FIRMWARE, A9{.mode = 161});
  ASSERT_TRUE(run(svc().setHeatMode(209)));
  clock.advance(1999ms);
  report(A9{.mode = 161});
  // Both report kinds that carry a mode must respect the window: 0xA1 is 161, the mode from before
  // the change. One millisecond later 0xB1, or 177, is accepted and stored.
  notify({0xA5, 0x04, 0x01, 0xA1});
  EXPECT_EQ(state().heatMode, 209);
  EXPECT_EQ(state().profileModes.at(1), 209);
  clock.advance(1ms);
  notify({0xA5, 0x04, 0x01, 0xB1});
  EXPECT_EQ(state().heatMode, 177);
  EXPECT_EQ(prefs.values["switch2_profile_modes"], R"({"1":177})");
}

TEST_F(RigServiceTest, ProfileSwitchTakesStoredValuesAndHoldsOffOtherProfilesForTwoSeconds) {
  linkWithSettings();
  notify({0xA3, 0x05, 0x03, 0x01, 0xF4});  // profile 3 at 500 °F
  // Profile 1 is active while profile 3 gets its temperature and curve, so the later switch has to
  // fetch both from the per-profile maps.
  ASSERT_TRUE(run(svc().setProfileCustomCurve(3, {{420, 0}, {450, 10}})));
  bridge.calls.clear();
  ASSERT_TRUE(run(svc().setProfile(3)));
  EXPECT_EQ(frames(0xB9).back()[B9_PROFILE], 3);
  EXPECT_EQ(state().profile, 3);
  EXPECT_EQ(state().targetTemp, 500);
  EXPECT_EQ(state().customCurve, (Curve{{420, 0}, {450, 10}}));
  clock.advance(1999ms);
  report(A9{.profile = 1});
  EXPECT_EQ(state().profile, 3);
  clock.advance(1ms);
  // At exactly 2000 ms the rig's word counts again. Profile 1 has no curve on record, so the
  // active curve becomes empty instead of keeping profile 3's.
  report(A9{.profile = 1});
  EXPECT_EQ(state().profile, 1);
  EXPECT_TRUE(state().customCurve.empty());
}

TEST_F(RigServiceTest, ReportedHoldTimesAndCurvesAreNotPersistedByThemselves) {
  linkWithSettings();
  notify({0xA7, 0x06, 0x01, 0x00, 0x2D, 0xA7});  // profile 1, 45 s
  EXPECT_EQ(state().holdTime, 45);
  EXPECT_EQ(state().profileHoldTimes.at(1), 45);
  // 0x5B is 91, one above the 90 s maximum, so the report leaves no entry for profile 2.
  notify({0xA7, 0x06, 0x02, 0x00, 0x5B, 0xA7});  // 91 s: void
  EXPECT_EQ(state().profileHoldTimes.count(2), 0u);
  EXPECT_EQ(prefs.values.count("switch2_profile_hold_times"), 0u);
}

// AA carries points 1-3 and AB points 4-6; each merges into the curve already on record.
TEST_F(RigServiceTest, CurveHalvesMergeIntoThePreviousCurve) {
  linkWithSettings();
  const Curve six{{400, 0}, {410, 10}, {420, 20}, {430, 30}, {440, 40}, {450, 50}};
  ASSERT_TRUE(run(svc().setCustomCurve(six)));
  auto [ba, bb] = curveFrames(1, {{500, 0}, {510, 5}});
  // Changing the first and last byte turns a written half into the matching report, so the test
  // needs no second encoder.
  ba[0] = ba[18] = 0xAA;
  notify(ba);
  // The empty third slot is dropped and the old points 4 to 6 move up behind the two new ones,
  // leaving five points.
  EXPECT_EQ(state().customCurve, (Curve{{500, 0}, {510, 5}, {430, 30}, {440, 40}, {450, 50}}));
  // The three {1, 1} points are fillers that push 600 °F into the fourth slot; only the second
  // half is sent. The merge keeps the first three points of the five on record, so 430 stays while
  // 440 and 450 give way.
  auto [ba2, bb2] = curveFrames(1, {{1, 1}, {1, 1}, {1, 1}, {600, 60}});
  bb2[0] = bb2[18] = 0xAB;
  notify(bb2);
  EXPECT_EQ(state().customCurve, (Curve{{500, 0}, {510, 5}, {430, 30}, {600, 60}}));
  EXPECT_EQ(state().profileCustomCurves.at(1), state().customCurve);
}

TEST_F(RigServiceTest, StatisticsMergeTheirTwoForms) {
  linkWithSettings();
  notify({0xA2, 0x0B, 0x00, 0x00, 0x0E, 0x10, 0, 0, 0, 0, 0xA2});  // 3600 s
  ASSERT_TRUE(state().stats);
  EXPECT_EQ(state().stats->totalTimeSeconds, 3600);
  // The short form carries no cycle count, so it starts at zero until the 19-byte form supplies
  // one.
  EXPECT_EQ(state().stats->totalHeatingCycles, 0);
  Bytes full(19, 0);
  full[0] = full[18] = 0xA2;
  full[1] = 19;
  full[2] = 0x01;
  full[3] = 0xE0;  // 480 °F
  full[7] = 42;    // heating cycles
  full[12] = 0xF1;
  full[17] = 30;
  notify(full);
  EXPECT_EQ(state().stats->favoriteTempF, 480);
  EXPECT_EQ(state().stats->totalHeatingCycles, 42);
  EXPECT_EQ(state().stats->totalTimeSeconds, 3600) << "kept from the 11-byte form";
}

TEST_F(RigServiceTest, SerialIsKeptForTheLinkAndCachedPerModel) {
  linkWithSettings();
  notify({0xC3, 0x08, 'S', 'N', '1', '2', '3', 0xC3});
  EXPECT_EQ(svc().getDeviceSerial(), "SN123");
  EXPECT_EQ(state().linkSerial, "SN123");
  EXPECT_EQ(prefs.values["switch2_device_serial_switch2"], "SN123");
}

TEST(RigServiceLoad, StoredProfileMapsAreInTheRecordFromTheStartWithoutAPatch) {
  VirtualClock clock;
  FakeBleBridge bridge{clock};
  DeviceChooserModel chooser{clock};
  MemoryPreferenceStore prefs;
  RecordingLogger log;
  // Preferences must be filled before the constructor runs, since that is when they are read. The
  // 200 °F point is dropped on load, leaving only 400.
  prefs.values["switch2_profile_custom_curves"] =
      R"({"1":[{"tempF":200,"timeSecs":0},{"tempF":400,"timeSecs":10}]})";
  prefs.values["switch2_profile_temps"] = R"({"2":500})";
  // Text that is not JSON costs only its own map: the other two still load, and a single line is
  // logged.
  prefs.values["switch2_profile_hold_times"] = "oops";
  RigService service(clock, bridge.table, chooser, prefs, log);
  EXPECT_EQ(service.getState().profileCustomCurves.at(1), (Curve{{400, 10}}));
  EXPECT_EQ(service.getState().profileTemps.at(2), 500);
  EXPECT_TRUE(service.getState().profileHoldTimes.empty());
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_TRUE(log.lines[0].starts_with("Failed to load profile data: "));
}

}  // namespace
}  // namespace trovik::rig::testing
