// The window's commands and events through the application model: the shell state, the
// settings and lights sheets, and Advanced Stealth reaching the rig.
#include <gtest/gtest.h>

#include "rig/frames.h"
#include "tests/app/shell/app_model_fixture.h"
#include "tests/rig/rig_service_fixture.h"

namespace trovik::app {
namespace {

// Needs at least one shell event to have been recorded, as `back()` on an empty vector is
// undefined. Returning by value copies the payload before the temporary list is destroyed.
Json lastShell(const AppModelFixture& f) {
  return f.payloadsOf(EVENT_SHELL_STATE).back();
}

// A connected rig running `firmware` whose first status report arrived, so it takes settings.
void connectWithStatus(AppModelFixture& f,
                       const std::string& firmware = rig::testing::QA_FIRMWARE) {
  // Set before the connect, so a firmware read made while connecting already gets this version.
  f.ble.readValue = rig::Bytes(firmware.begin(), firmware.end());
  f.connectRig();
  const auto& g = rig::gattLayout(rig::DeviceType::Switch2);
  f.ble.notify(RIG, g.frameService, g.notifyCharacteristic, rig::testing::A9{}.bytes());
}

TEST(ShellCommands, AUserConnectionMovesTheKeyTwiceAndLatchesTheOverlay) {
  AppModelFixture f;
  f.model.start();
  f.connectRig();
  const Json shell = lastShell(f);
  // One move for the link coming up and one for the connect command returning.
  EXPECT_EQ(shell["connectionKey"], 2);
  EXPECT_EQ(shell["overlay"], (Json{{"visible", true}, {"content", "loading"}, {"count", 0}}));
  EXPECT_EQ(f.callNow(CMD_UI_GET_STATE)->at("shell"), shell);
  // The hold runs from the second key move, which came as the connect finished, so advancing by
  // exactly its length ends it.
  f.clock.advance(OverlayLatch::HOLD);
  EXPECT_EQ(lastShell(f)["overlay"]["visible"], false);
}

// Sets 40, turns stealth on and expects 0, tries 90 and is refused, then turns stealth off and
// expects 40 again. The refused 90 must not replace the level to restore.
TEST(ShellCommands, AdvancedStealthTurnsTheLightOffAndBackAndBlocksBrightness) {
  AppModelFixture f;
  f.model.start();
  connectWithStatus(f);
  const auto brightness = [&] { return f.callNow(CMD_RIG_GET_STATE)->at("brightness"); };
  Task<CommandResult> dimmed = f.call(CMD_RIG_SET_BRIGHTNESS, {{"percent", 40}});
  EXPECT_EQ(*f.finish(dimmed), Json(true));
  EXPECT_EQ(brightness(), 40);

  ASSERT_TRUE(f.callNow(CMD_SETTINGS_WRITE, {{"field", "advancedStealth"}, {"value", true}}).ok());
  // The settings command returns before the light has changed; the rig traffic it sets off needs
  // time on the clock.
  f.clock.advance(Duration(5000));
  EXPECT_EQ(brightness(), 0);
  // Counted after stealth has settled, so any further write could only come from the refused
  // command.
  const std::size_t writes = f.ble.count(ble::CMD_WRITE);
  Task<CommandResult> refused = f.call(CMD_RIG_SET_BRIGHTNESS, {{"percent", 90}});
  // A refusal here is a successful command with the value false, not a command error.
  EXPECT_EQ(*f.finish(refused), Json(false));
  EXPECT_EQ(f.ble.count(ble::CMD_WRITE), writes);

  ASSERT_TRUE(f.callNow(CMD_SETTINGS_WRITE, {{"field", "advancedStealth"}, {"value", false}}).ok());
  f.clock.advance(Duration(5000));
  EXPECT_EQ(brightness(), 40);
}

TEST(ShellCommands, SettingsCommandsWriteThroughTheStoreAndAnnounceTheChange) {
  AppModelFixture f;
  f.model.start();
  ASSERT_TRUE(f.callNow(CMD_SETTINGS_SET_WARN_AT, {{"percent", 77}}).ok());
  // 77 lies above the allowed range of 5 to 50, so the top of the range is stored.
  EXPECT_EQ(f.prefs.get("switch2_lowbat_threshold"), "50");
  // Marks the warning as dismissed first, so the check below proves that switching the warning on
  // resets the mark.
  f.prefs.set("switch2_lowbat_dismissed", "1");
  ASSERT_TRUE(f.callNow(CMD_SETTINGS_SET_LOW_BATTERY, {{"on", true}}).ok());
  EXPECT_EQ(f.prefs.get("switch2_lowbat_dismissed"), "0");
  const Json changed = f.payloadsOf(EVENT_SETTINGS_CHANGED).back();
  EXPECT_EQ(changed["source"], "local");
  EXPECT_EQ(changed["settings"]["lowBatteryThreshold"], 50);
  EXPECT_EQ(changed["settings"]["lowBatteryRange"], (Json{{"min", 5}, {"max", 50}}));
  EXPECT_EQ(changed["settings"]["lowBatteryDismissed"], false);

  // The first entry names a setting that does not exist; the second names a real one but gives
  // 1.5, which is not a whole number.
  const std::vector<std::pair<Json, std::string>> refused{
      {{{"field", "volume"}, {"value", 3}}, "Unknown setting volume"},
      {{{"field", "autoConnect"}, {"value", 1.5}},
       "A setting takes a boolean, a whole number, a text or null"},
  };
  for (const auto& [args, error] : refused)
    EXPECT_EQ(f.callNow(CMD_SETTINGS_WRITE, args).error(), error);
}

TEST(ShellCommands, TheAutoConnectSwitchStartsAndStopsTheBackgroundScan) {
  AppModelFixture f;
  f.prefs.set("switch2_device_id", RIG);  // the last rig, which auto-connect looks for
  f.prefs.set("switch2_device_type", "switch2");
  f.model.start();
  // Knowing the last rig is not enough to scan: the auto-connect preference has not been set yet.
  EXPECT_FALSE(f.ble.scanning);
  EXPECT_EQ(*f.callNow(CMD_SETTINGS_SET_AUTO_CONNECT, {{"on", true}}), (Json{{"showInfo", false}}));
  f.runUntilScanning();
  EXPECT_EQ(f.prefs.get("switch2_autoconnect"), "1");
  ASSERT_TRUE(f.callNow(CMD_SETTINGS_SET_AUTO_CONNECT, {{"on", false}}).ok());
  // Gives timers left over from the scan cycle a chance to fire, so a scan that merely restarts
  // later would be noticed.
  f.clock.advance(Duration(3000));
  EXPECT_FALSE(f.ble.scanning);
}

TEST(ShellCommands, TheNavigationBarStaysHiddenAcrossARestart) {
  // Each fixture owns its preference store and loses it when it ends, so the value is carried
  // across the simulated restart in this one.
  testing::MemoryPreferenceStore kept;
  {
    AppModelFixture f;
    ASSERT_TRUE(f.callNow(CMD_SHELL_SET_NAV_HIDDEN, {{"hidden", true}}).ok());
    EXPECT_EQ(lastShell(f)["navHidden"], true);
    kept.set(ShellModel::NAV_HIDDEN_KEY, *f.prefs.get(ShellModel::NAV_HIDDEN_KEY));
  }
  AppModelFixture f;
  f.prefs.set(ShellModel::NAV_HIDDEN_KEY, *kept.get(ShellModel::NAV_HIDDEN_KEY));
  // The preference was written after this model was built, so the state call has to read it from
  // the store when asked.
  EXPECT_EQ(f.callNow(CMD_UI_GET_STATE)->at("shell")["navHidden"], true);
  // A stored text that is not recognised counts as not hidden.
  f.prefs.set(ShellModel::NAV_HIDDEN_KEY, "yes");
  EXPECT_EQ(f.callNow(CMD_UI_GET_STATE)->at("shell")["navHidden"], false);
}

TEST(ShellCommands, LeavingTheSocialViewRereadsTheCommunityFlag) {
  AppModelFixture f;
  f.model.start();
  ASSERT_TRUE(f.callNow(CMD_SHELL_SET_VIEW, {{"view", "social"}}).ok());
  // Written straight to the store, as a change the shell is not told about. The last shell state
  // therefore still says false until the view is left.
  f.prefs.set("switch2_social_enabled", "1");
  EXPECT_EQ(lastShell(f)["communityOn"], false);
  ASSERT_TRUE(f.callNow(CMD_SHELL_SET_VIEW, {{"view", "controller"}}).ok());
  EXPECT_EQ(lastShell(f)["communityOn"], true);
  // The counter moves on leaving the social view, which tells the page to refresh even where the
  // flag itself stayed the same.
  EXPECT_EQ(lastShell(f)["communityRefresh"], 1);
  EXPECT_EQ(f.callNow(CMD_SHELL_SET_VIEW, {{"view", "stats"}}).error(), "Unknown view stats");
}

TEST(ShellCommands, DeviceNamesAreTrimmedAndCutToTwentyNineCharacters) {
  AppModelFixture f;
  f.model.start();
  f.connectRig();
  EXPECT_EQ(lastShell(f)["deviceName"], "Trovik");
  // Trimming comes before the length check, so a name of spaces alone counts as empty.
  EXPECT_EQ(f.callNow(CMD_RIG_SET_DEVICE_NAME, {{"name", "   "}}).error(),
            "A device name needs at least one character");
  const std::size_t before = f.ble.count(ble::CMD_WRITE);
  // After trimming, 34 letters and one accented character make 35, so the cut keeps the first 29
  // letters. The command returns the name as saved, which can differ from the one sent.
  Task<CommandResult> saved =
      f.call(CMD_RIG_SET_DEVICE_NAME, {{"name", "  " + std::string(34, 'e') + "\xc3\xa9  "}});
  EXPECT_EQ(*f.finish(saved), Json(std::string(29, 'e')));
  const auto frames = f.ble.writtenFrames();
  const auto expected = rig::nameFrames(std::string(29, 'e'));
  // The name goes out as two frames, and the checks below compare them in order with the last two
  // written.
  ASSERT_EQ(f.ble.count(ble::CMD_WRITE), before + 2);
  EXPECT_EQ(frames[frames.size() - 2], expected[0]);
  EXPECT_EQ(frames.back(), expected[1]);

  // Characters are code points: 30 emoji (60 UTF-16 units) keep 29, and the page is told.
  std::string emoji;
  for (int i = 0; i < 30; ++i) emoji += "\xf0\x9f\x99\x82";  // U+1F642
  // Each of these emoji takes 4 bytes in UTF-8, so 29 of them are 116 of the 120 bytes. A cut by
  // bytes or UTF-16 units would keep fewer.
  const std::string kept = emoji.substr(0, 29 * 4);
  Task<CommandResult> cut = f.call(CMD_RIG_SET_DEVICE_NAME, {{"name", emoji}});
  EXPECT_EQ(*f.finish(cut), Json(kept));
  EXPECT_EQ(lastShell(f)["deviceName"], kept);
}

TEST(ShellCommands, TheLightsOfferDimsTheChristmasThemesOnOlderFirmware) {
  AppModelFixture f;
  const auto names = [](const Json& rows) {
    std::vector<std::string> out;
    for (const Json& r : rows) out.push_back(r["name"]);
    return out;
  };
  // Taken with no rig connected, as the baseline for comparing the offer on old firmware.
  const Json before = *f.callNow(CMD_LIGHTS_OFFER);
  ASSERT_EQ(before["solid"].size(), 8u);
  EXPECT_EQ(before["solid"][0], (Json{{"value", 2}, {"name", "Purple"}, {"color", "#a855f7"}}));
  EXPECT_EQ(before["showFirmwareNote"], false);

  connectWithStatus(f, rig::testing::OLD_FIRMWARE);
  const Json offer = *f.callNow(CMD_LIGHTS_OFFER);
  EXPECT_EQ(offer["showFirmwareNote"], true);
  std::vector<std::string> dimmed;
  for (const Json& t : offer["themes"])
    if (t["disabled"] == true) dimmed.push_back(t["name"]);
  EXPECT_FALSE(dimmed.empty());
  // With the older firmware connected the theme list gets longer, and some of its rows are marked
  // disabled rather than left out.
  EXPECT_GT(offer["themes"].size(), before["themes"].size());
  // Only the themes depend on the firmware here; the solid colours keep the same names in the same
  // order.
  EXPECT_EQ(names(offer["solid"]), names(before["solid"]));
}

// Runs the same change twice with the community feature on, so the sync preference alone decides
// between one upload and none. Both preferences are set before the model starts.
TEST(ShellCommands, LocalSettingsReachTheAccountOnlyWithCommunityAndSettingsSyncOn) {
  for (const bool sync : {true, false}) {
    AppModelFixture f;
    f.backend.user = community::AuthUser{"u-1", ""};
    f.prefs.set("switch2_social_enabled", "1");
    f.prefs.set("switch2_social_settings_sync", sync ? "1" : "0");
    f.model.start();
    ASSERT_TRUE(f.callNow(CMD_SETTINGS_SET_WARN_AT, {{"percent", 35}}).ok());
    // The upload waits for a quiet period after the last change, so nothing can be expected before
    // the clock has passed it.
    f.clock.advance(SettingsPush::QUIET);
    std::vector<Json> pushed;
    // Other kinds of query on this table do not count as pushes, so only upserts are collected.
    for (const auto& q : f.backend.queriesOf("app_settings"))
      if (q.verb == community::TableQuery::Verb::Upsert) pushed.push_back(q.body);
    // Has to be an ASSERT, because the checks below index the first element.
    ASSERT_EQ(pushed.size(), sync ? 1u : 0u);
    if (sync) {
      EXPECT_EQ(pushed[0]["low_battery_threshold"], 35);
      EXPECT_EQ(pushed[0]["user_id"], "u-1");
    }
  }
}

}  // namespace
}  // namespace trovik::app
