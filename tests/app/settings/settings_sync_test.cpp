/*
 * Runs settings sync against a fake backend on a virtual clock. A local write reaches the sync
 * through the store's subscription, is marked as due in the preferences and goes up after the
 * quiet time; a refresh sends what is due first, then downloads the row and applies it as a remote
 * change. The mark stays until an upload succeeds, which carries unsent changes over failures and
 * restarts. Tests hold the backend's answers to slip a change or a sign-out between request and
 * answer. The wiring tests at the end drive the same path through the application model's
 * commands.
 */
#include "app/settings/settings_sync.h"

#include <gtest/gtest.h>

#include "core/virtual_clock.h"
#include "tests/app/shell/app_model_fixture.h"
#include "tests/community/fake_backend.h"
#include "tests/support/memory_preference_store.h"
#include "tests/support/recording_logger.h"
#include "tests/support/run_task.h"

namespace trovik::app {
namespace {

using community::TableQuery;
using testing::FakeBackend;

// Settings sync over a fake backend that keeps the account's row, on the virtual clock.
struct SyncFixture {
  VirtualClock clock;
  FakeBackend backend;
  testing::MemoryPreferenceStore prefs;
  testing::RecordingLogger log;
  AppSettingsStore store{prefs, log};
  // The callback reads this at each call, so a test can turn sync off halfway through.
  bool enabled = true;
  int stateChanges = 0;
  // The account's row; answered by selects, replaced by upserts.
  Json row;
  // While this is set every query fails with it, before anything is counted or the row is touched.
  // Uploads and downloads therefore count only the requests that succeeded.
  std::optional<FakeBackend::Error> refuse;
  std::vector<Json> uploads;
  int downloads = 0;
  // Each change the store announced, with its source; this is how a test sees that a download was
  // applied as Remote.
  std::vector<std::pair<AppSettings, SettingsSource>> seen;
  SettingsSync sync{
      clock, backend,
      store, prefs,
      log,   {.enabled = [this] { return enabled; }, .changed = [this] { ++stateChanges; }}};
  // Declared after sync and so destroyed before it, because the callback uses sync. It forwards
  // remote changes as well, so the sync itself has to tell by the source which ones not to send
  // back.
  Subscription changes = store.subscribe([this](const AppSettings& s, SettingsSource source) {
    seen.emplace_back(s, source);
    sync.settingsChanged(s, source);
  });

  SyncFixture() {
    backend.user = community::AuthUser{"u-1", ""};
    backend.onQuery = [this](const TableQuery& q) -> FakeBackend::R<Json> {
      if (refuse) return fail(*refuse);
      if (q.verb == TableQuery::Verb::Select) {
        ++downloads;
        return row;
      }
      if (q.verb == TableQuery::Verb::Upsert) {
        // The columns sent replace those of the row; the others keep what they hold.
        uploads.push_back(q.body);
        // An account without a row gets one with its first upload.
        if (!row.is_object()) row = Json::object();
        row.update(q.body);
        // The user id says whose row is written. It is taken out again so that later selects
        // answer with setting columns alone.
        row.erase("user_id");
      }
      return Json();
    };
  }
  Json error() const { return sync.toJson()["error"]; }
};

TEST(SettingsSync, TwoChangesOneSecondApartGoUpOnce1500msAfterTheSecond) {
  SyncFixture f;
  f.store.write(AppSetting::LowBatteryThreshold, 10);
  f.clock.advance(Duration(1000));
  f.store.write(AppSetting::AdvancedStealth, true);
  // The second change came at 1000 ms and restarted the wait, so the send is due at 2500 ms and
  // the clock now stops at 2499.
  f.clock.advance(Duration(1499));
  EXPECT_TRUE(f.uploads.empty());
  // The mark is a JSON array of column names, not values. It is in name order: advanced_stealth
  // stands first although it was changed second.
  EXPECT_EQ(f.prefs.get(SETTINGS_PENDING_KEY), R"(["advanced_stealth","low_battery_threshold"])")
      << "due until it is on the account";
  f.clock.advance(Duration(1));
  ASSERT_EQ(f.uploads.size(), 1u);
  EXPECT_EQ(f.uploads[0]["low_battery_threshold"], 10);
  EXPECT_EQ(f.uploads[0]["advanced_stealth"], true);
  EXPECT_FALSE(f.prefs.get(SETTINGS_PENDING_KEY).has_value());
  // Another minute, as long as the retry delay, shows that a successful upload leaves no timer
  // behind that would send again.
  f.clock.advance(Duration(60'000));
  EXPECT_EQ(f.uploads.size(), 1u);
}

TEST(SettingsSync, DownloadsAtStartAndOnEachRefreshAndAppliesWithoutUploadingAgain) {
  SyncFixture f;
  // 12.6 is rounded to 13 because the threshold is a whole number. A null column is no error and
  // doesn't spoil the rest of the row.
  f.row = {{"advanced_stealth", true}, {"low_battery_threshold", 12.6}, {"auto_connect", nullptr}};
  f.sync.communityChanged(true, 0);
  EXPECT_EQ(f.downloads, 1);
  EXPECT_TRUE(f.store.read().advancedStealth);
  EXPECT_EQ(f.store.read().lowBatteryThreshold, 13);
  // Two settings changed, yet the store announced them once: the row is applied as a whole.
  ASSERT_EQ(f.seen.size(), 1u);
  EXPECT_EQ(f.seen[0].second, SettingsSource::Remote);
  f.clock.advance(Duration(10'000));
  EXPECT_TRUE(f.uploads.empty()) << "downloaded settings are not sent back";

  // The second argument acts as a refresh counter. The same value again asks for nothing, while a
  // step from 0 to 1 starts a download.
  f.sync.communityChanged(true, 0);
  EXPECT_EQ(f.downloads, 1) << "nothing moved";
  f.row["advanced_stealth"] = false;
  f.sync.communityChanged(true, 1);
  EXPECT_EQ(f.downloads, 2);
  EXPECT_FALSE(f.store.read().advancedStealth);
  // Two separate reasons not to download: first community is off, then it is on with a moved
  // counter but settings sync is disabled.
  f.sync.communityChanged(false, 1);
  f.enabled = false;
  f.sync.communityChanged(true, 2);
  EXPECT_EQ(f.downloads, 2) << "not while community or settings sync is off";
}

TEST(SettingsSync, LocalChangesNotYetOnTheAccountWinOverADownload) {
  SyncFixture f;
  f.row = {{"advanced_stealth", false}};
  // A refresh while a change waits for its quiet time sends it at once instead.
  f.store.write(AppSetting::AdvancedStealth, true);
  f.sync.communityChanged(true, 0);
  // The upload has already put true into the fake row when the select reads it, so the download
  // can't bring back the old false.
  EXPECT_EQ(f.downloads, 1) << "after the upload";
  ASSERT_EQ(f.uploads.size(), 1u);
  EXPECT_EQ(f.uploads[0]["advanced_stealth"], true);
  f.clock.advance(Duration(2000));
  EXPECT_EQ(f.uploads.size(), 1u) << "the quiet-time send was taken over";

  // A change that overtakes a download in flight keeps its value.
  f.row = {{"advanced_stealth", true}};
  // With the table held the select is sent but not answered, which lets the next write land
  // between request and answer.
  f.backend.held.insert("app_settings");
  f.sync.communityChanged(true, 1);
  f.store.write(AppSetting::AdvancedStealth, false);
  ASSERT_TRUE(f.backend.releaseOne());
  // The answer said true, but the column had become due in the meantime, so its downloaded value
  // was skipped.
  EXPECT_FALSE(f.store.read().advancedStealth);
  f.backend.held.clear();
  f.clock.advance(SettingsPush::QUIET);
  ASSERT_EQ(f.uploads.size(), 2u);
  EXPECT_EQ(f.uploads[1]["advanced_stealth"], false);
}

TEST(SettingsSync, AFailedUploadIsShownAndKeptAndTheNextCarriesTheLatestValues) {
  SyncFixture f;
  // The failure stays in force until it is reset below, so the first upload and the one tried by
  // the refresh both fail.
  f.refuse = FakeBackend::error("connection refused");
  f.store.write(AppSetting::AdvancedStealth, true);
  f.clock.advance(SettingsPush::QUIET);
  EXPECT_EQ(f.error(),
            "Your app settings couldn't be saved to your account: connection refused. They're "
            "kept on this computer and go up at the next try.");
  EXPECT_EQ(f.stateChanges, 1);
  EXPECT_EQ(f.prefs.get(SETTINGS_PENDING_KEY), R"(["advanced_stealth"])");
  EXPECT_TRUE(f.log.contains("settings sync: upload failed: connection refused"));

  // A refresh does not download over the unsent change; it tries the upload again.
  f.sync.communityChanged(true, 1);
  EXPECT_EQ(f.downloads, 0);

  f.refuse.reset();
  // The new column joins the one still due. A single upload carries both, and its success clears
  // the error and the mark.
  f.store.write(AppSetting::LowBatteryThreshold, 40);
  f.clock.advance(SettingsPush::QUIET);
  ASSERT_EQ(f.uploads.size(), 1u);
  EXPECT_EQ(f.uploads[0]["advanced_stealth"], true);
  EXPECT_EQ(f.uploads[0]["low_battery_threshold"], 40);
  EXPECT_EQ(f.error(), Json());
  EXPECT_FALSE(f.prefs.get(SETTINGS_PENDING_KEY).has_value());
}

TEST(SettingsSync, AFailedUploadIsRetriedAfterAMinuteAndAtTheNextStart) {
  SyncFixture f;
  f.refuse = FakeBackend::error("connection refused");
  f.store.write(AppSetting::AdvancedStealth, true);
  f.clock.advance(SettingsPush::QUIET);
  f.refuse.reset();
  // Stops one millisecond short of the retry, so that the next step pins the exact moment.
  f.clock.advance(SettingsSync::RETRY - Duration(1));
  EXPECT_TRUE(f.uploads.empty());
  f.clock.advance(Duration(1));
  ASSERT_EQ(f.uploads.size(), 1u);
  EXPECT_EQ(f.uploads[0]["advanced_stealth"], true);

  // A change left unsent when the program ended goes up at the next start, before any
  // download could bring back the older value. An older build's mark covers every setting.
  testing::MemoryPreferenceStore kept;
  // The whole map is replaced, so the next sync finds only the mark and one stored setting. "1" is
  // not a list of columns and has to be read as "everything is due".
  kept.values = {{SETTINGS_PENDING_KEY, "1"}, {"switch2_stealth", "1"}};
  f.prefs.values = kept.values;
  SettingsSync next{f.clock, f.backend, f.store,
                    f.prefs, f.log,     {.enabled = [] { return true; }, .changed = {}}};
  f.row = {{"advanced_stealth", false}};
  next.communityChanged(true, 0);
  // One download, and it came after the upload. The row started as false, the upload made it true,
  // and the select then returned that true; in the other order the local value would have been
  // lost.
  EXPECT_EQ(f.downloads, 1);
  ASSERT_EQ(f.uploads.size(), 2u);
  EXPECT_EQ(f.uploads[1]["advanced_stealth"], true);
  EXPECT_TRUE(f.store.read().advancedStealth);
}

TEST(SettingsSync, ABadlyShapedRowIsShownAndChangesNothing) {
  SyncFixture f;
  // A text where a boolean belongs. The column is named in the error and the stored value stays as
  // it was.
  f.row = {{"advanced_stealth", "on"}};
  f.sync.communityChanged(true, 0);
  EXPECT_FALSE(f.store.read().advancedStealth);
  EXPECT_EQ(f.error(),
            "Your app settings couldn't be loaded from your account: The backend's settings row "
            "could not be read (advanced_stealth).");
  // The next refresh with a readable row applies it and takes the error away again.
  f.row = {{"advanced_stealth", true}};
  f.sync.communityChanged(true, 1);
  EXPECT_TRUE(f.store.read().advancedStealth);
  EXPECT_EQ(f.error(), Json());
}

TEST(SettingsSync, AfterSignOutNothingOfTheOldAccountIsSentOrApplied) {
  SyncFixture f;
  f.store.write(AppSetting::AdvancedStealth, true);
  // Signing out drops the change that was still waiting, along with its mark. The clock then moves
  // a whole retry delay, well past the quiet time, so a timer left running would have sent it.
  f.backend.setUser(std::nullopt);
  f.clock.advance(SettingsSync::RETRY);
  EXPECT_TRUE(f.uploads.empty());
  EXPECT_FALSE(f.prefs.get(SETTINGS_PENDING_KEY).has_value());

  f.backend.setUser(community::AuthUser{"u-1", ""});
  f.row = {{"low_battery_threshold", 45}};
  f.backend.held.insert("app_settings");
  f.sync.communityChanged(true, 0);
  // The account goes away while its download is on the way. The late answer holds 45 and has to be
  // ignored, or one account's settings would end up on a computer that is signed out of it.
  f.backend.setUser(std::nullopt);
  ASSERT_TRUE(f.backend.releaseOne());
  EXPECT_EQ(f.store.read().lowBatteryThreshold, LOW_BATTERY_DEFAULT);
}

// Regression: one mark covered the whole row, so the next start of the computer that quit
// within the quiet time sent all its settings over another computer's and downloaded nothing.
TEST(SettingsSync, TwoComputersEachKeepTheOthersChange) {
  SyncFixture a;
  // A toggles a notification switch (not synced) and a synced setting, then quits at once.
  a.store.write(AppSetting::NotifyReady, true);
  a.store.write(AppSetting::LowBatteryEnabled, false);
  // Only the synced setting is marked; the notification switch leaves no trace here.
  EXPECT_EQ(a.prefs.get(SETTINGS_PENDING_KEY), R"(["low_battery_enabled"])");
  // Meanwhile B saved Auto-connect and Advanced Stealth on the account.
  a.row = {{"auto_connect", true},        {"low_battery_enabled", true},
           {"low_battery_threshold", 20}, {"low_battery_dismissed", false},
           {"advanced_stealth", true},    {"native_promo_dismissed", false},
           {"tollivar_shown", nullptr}};
  // A starts again.
  SettingsSync next{a.clock, a.backend, a.store,
                    a.prefs, a.log,     {.enabled = [] { return true; }, .changed = {}}};
  // The due column goes up first and is merged into the row. The download that follows then holds
  // this computer's low_battery_enabled together with the other computer's columns, so applying
  // all of it loses neither side's change.
  next.communityChanged(true, 0);
  ASSERT_EQ(a.uploads.size(), 1u);
  EXPECT_EQ(a.uploads[0], (Json{{"user_id", "u-1"}, {"low_battery_enabled", false}}))
      << "only what changed here goes up";
  EXPECT_EQ(a.row["auto_connect"], true);
  EXPECT_EQ(a.row["advanced_stealth"], true);
  EXPECT_EQ(a.row["low_battery_enabled"], false);
  const AppSettings settings = a.store.read();
  EXPECT_TRUE(settings.autoConnect) << "B's changes came down";
  EXPECT_TRUE(settings.advancedStealth);
  EXPECT_FALSE(settings.lowBatteryEnabled);
  // A setting without a column in the row keeps its local value through the download.
  EXPECT_TRUE(settings.notifyReady);
  EXPECT_FALSE(a.prefs.get(SETTINGS_PENDING_KEY).has_value());
}

TEST(SettingsSync, ASettingThatIsNotSyncedMarksAndSendsNothing) {
  SyncFixture f;
  f.store.write(AppSetting::NotifyCharged, true);
  f.clock.advance(SettingsSync::RETRY);
  EXPECT_TRUE(f.uploads.empty());
  EXPECT_FALSE(f.prefs.get(SETTINGS_PENDING_KEY).has_value());
  // With nothing marked, the refresh goes straight to the download and takes the row as it is.
  f.row = {{"advanced_stealth", true}};
  f.sync.communityChanged(true, 0);
  EXPECT_EQ(f.downloads, 1);
  EXPECT_TRUE(f.store.read().advancedStealth);
}

// A download that a local change overtook, or that follows a failed upload, still applies the
// settings not changed here.
TEST(SettingsSync, ADownloadAppliesEverySettingNotChangedHere) {
  SyncFixture f;
  f.row = {{"advanced_stealth", true}, {"auto_connect", false}};
  f.backend.held.insert("app_settings");
  f.sync.communityChanged(true, 0);
  // This write overtakes the held download. Only auto_connect becomes due, so the answer may still
  // set advanced_stealth but not this column.
  f.store.write(AppSetting::AutoConnect, true);
  ASSERT_TRUE(f.backend.releaseOne());
  EXPECT_TRUE(f.store.read().advancedStealth);
  EXPECT_TRUE(f.store.read().autoConnect);
  f.backend.held.clear();

  // The quiet-time upload fails, which leaves auto_connect due for the refresh that follows.
  f.refuse = FakeBackend::error("connection refused");
  f.clock.advance(SettingsPush::QUIET);
  f.refuse.reset();
  f.row = {{"advanced_stealth", false}, {"auto_connect", false}};
  f.backend.held.insert("app_settings");
  f.sync.communityChanged(true, 1);
  // The fake works out an answer when it is released, not when it is asked. Setting the failure
  // between two releases therefore hits the upload and spares the download behind it.
  f.refuse = FakeBackend::error("connection refused");
  ASSERT_TRUE(f.backend.releaseOne());  // the upload fails
  f.refuse.reset();
  ASSERT_TRUE(f.backend.releaseOne());  // the download
  EXPECT_FALSE(f.store.read().advancedStealth);
  // The row said false, but the failed upload left this column due, so the local value stands.
  EXPECT_TRUE(f.store.read().autoConnect);
  f.backend.held.clear();
  // The minute's retry sends the one column still due.
  f.clock.advance(SettingsSync::RETRY);
  ASSERT_FALSE(f.uploads.empty());
  EXPECT_EQ(f.uploads.back(), (Json{{"user_id", "u-1"}, {"auto_connect", true}}));
}

// Turning sync off: nothing that was due goes up after the row is deleted.
TEST(SettingsSync, AHaltWaitsForTheUploadOnItsWayAndDropsWhatWasDue) {
  SyncFixture f;
  f.store.write(AppSetting::AdvancedStealth, true);
  // One millisecond before the send the change is waiting but no request is on its way, so the
  // halt has nothing to wait for and finishes at once.
  f.clock.advance(SettingsPush::QUIET - Duration(1));
  Task<void> halted = f.sync.halt();
  halted.start();
  EXPECT_TRUE(halted.done());
  f.clock.advance(SettingsSync::RETRY);
  EXPECT_TRUE(f.uploads.empty());
  // Resuming with true means that sync was turned off: the mark is gone and the waiting change is
  // never sent. Resuming with false, further down, keeps what is due.
  f.sync.resume(true);
  EXPECT_FALSE(f.prefs.get(SETTINGS_PENDING_KEY).has_value());
  f.clock.advance(SettingsSync::RETRY);
  EXPECT_TRUE(f.uploads.empty());

  f.store.write(AppSetting::AutoConnect, true);
  f.backend.held.insert("app_settings");
  // The quiet time ends with the table held, so the upload is sent but stays unanswered while the
  // halt begins.
  f.clock.advance(SettingsPush::QUIET);
  Task<void> waiting = f.sync.halt();
  waiting.start();
  EXPECT_FALSE(waiting.done()) << "the upload on its way lands first";
  ASSERT_TRUE(f.backend.releaseOne());
  EXPECT_TRUE(waiting.done());
  // The switch stayed on (the deletion failed): what is due goes up again.
  f.store.write(AppSetting::AdvancedStealth, false);
  f.backend.held.clear();
  f.sync.resume(false);
  // auto_connect landed with the released upload, so only the change made during the halt is left.
  // It goes up without the clock moving: resuming sends it at once.
  EXPECT_EQ(f.uploads.back(), (Json{{"user_id", "u-1"}, {"advanced_stealth", false}}));
}

// The application model wires it: the shell's refresh counter, the account's sign-out and
// the privacy switch.
struct SignedInFixture : AppModelFixture {
  Json profile = {{"id", "u-1"},
                  {"anon_number", 5},
                  {"display_name", nullptr},
                  {"show_on_global", false},
                  {"publish_profiles", false},
                  {"show_device_names", false},
                  {"show_profile_names", false},
                  {"sync_app_settings", true}};
  Json settingsRow = {{"advanced_stealth", true}};
  SignedInFixture() {
    backend.user = community::AuthUser{"u-1", ""};
    // Uploads are answered but don't change settingsRow, unlike in the fixture above. A test sets
    // the row itself and reads what was sent from the backend's record of queries.
    backend.onQuery = [this](const TableQuery& q) -> FakeBackend::R<Json> {
      if (q.table == "profiles" && q.verb == TableQuery::Verb::Select) return profile;
      if (q.table == "app_settings" && q.verb == TableQuery::Verb::Select) return settingsRow;
      return Json();
    };
    prefs.set("switch2_social_enabled", "1");
  }
  std::vector<Json> uploads() const {
    std::vector<Json> out;
    for (const auto& q : backend.queriesOf("app_settings"))
      if (q.verb == TableQuery::Verb::Upsert) out.push_back(q.body);
    return out;
  }
  // Counts the selects that were asked for, whatever their answer was.
  std::size_t downloads() const {
    std::size_t n = 0;
    for (const auto& q : backend.queriesOf("app_settings"))
      n += q.verb == TableQuery::Verb::Select ? 1 : 0;
    return n;
  }
  // Runs the timers one by one as long as the next is due within five seconds. The limit moves
  // along with the clock, so a chain of short waits runs to its end, while the upload's retry a
  // minute away is left alone. A timer that kept setting itself again within five seconds would
  // never let this return. A negative deadline ends the loop.
  void runAll() {
    while (clock.nextDeadline() >= 0 && clock.nextDeadline() <= clock.nowMs() + 5'000)
      clock.advanceTo(clock.nextDeadline());
  }
};

TEST(SettingsSyncWiring, TheRowComesDownAtStartAndEachTimeTheSocialViewIsLeft) {
  SignedInFixture f;
  f.prefs.set("switch2_social_settings_sync", "1");
  f.model.start();
  EXPECT_EQ(f.downloads(), 1u);
  EXPECT_EQ(f.callNow(CMD_UI_GET_STATE)->at("settings")["advancedStealth"], true);
  f.settingsRow = {{"advanced_stealth", false}};
  ASSERT_TRUE(f.callNow(CMD_SHELL_SET_VIEW, {{"view", "social"}}).ok());
  // Entering the social view downloads nothing; leaving it for another view does.
  EXPECT_EQ(f.downloads(), 1u);
  ASSERT_TRUE(f.callNow(CMD_SHELL_SET_VIEW, {{"view", "controller"}}).ok());
  EXPECT_EQ(f.downloads(), 2u);
  const auto changed = f.payloadsOf(EVENT_SETTINGS_CHANGED);
  ASSERT_FALSE(changed.empty());
  EXPECT_EQ(changed.back()["source"], "remote");
  EXPECT_EQ(changed.back()["settings"]["advancedStealth"], false);
  // Long enough for the quiet time to pass, so a downloaded change wrongly taken for a local one
  // would show up as an upload.
  f.runAll();
  EXPECT_TRUE(f.uploads().empty());
}

TEST(SettingsSyncWiring, TurningSyncOnPushesAtOnceAndSigningOutClearsTheSyncState) {
  SignedInFixture f;
  f.profile["sync_app_settings"] = false;
  f.model.start();
  ASSERT_TRUE(f.callNow(CMD_SHELL_SET_VIEW, {{"view", "social"}}).ok());
  // Changed while sync is still off, so 30 isn't sent yet. It has to be part of the push that
  // turning sync on causes.
  ASSERT_TRUE(f.callNow(CMD_SETTINGS_SET_WARN_AT, {{"percent", 30}}).ok());
  f.profile["sync_app_settings"] = true;
  ASSERT_TRUE(f.callNow(CMD_SOCIAL_SET_PRIVACY, {{"field", "syncAppSettings"}, {"on", true}}).ok());
  ASSERT_EQ(f.uploads().size(), 1u) << "pushed before the profile says sync is on";
  EXPECT_EQ(f.uploads()[0]["low_battery_threshold"], 30);
  EXPECT_EQ(f.prefs.get("switch2_social_settings_sync"), "1");

  // Planted so that the loop after the sign-out proves a removal; a key that was never set would
  // pass without one.
  for (const char* key : {"switch2_social_last_payload_switch2",
                          "switch2_social_last_sync_switchgo", "switch2_claimed_rigs"})
    f.prefs.set(key, "x");
  ASSERT_TRUE(f.callNow(CMD_SOCIAL_SIGN_OUT).ok());
  for (const char* key :
       {"switch2_social_last_payload_switch2", "switch2_social_last_sync_switchgo",
        "switch2_claimed_rigs", "switch2_social_settings_sync"})
    EXPECT_FALSE(f.prefs.get(key).has_value()) << key;
}

// Regression: a quiet-time send that fired between the deletion and the switch's write
// re-created the row.
TEST(SettingsSyncWiring, TurningSyncOffRightAfterAChangeLeavesNoRow) {
  SignedInFixture f;
  f.prefs.set("switch2_social_settings_sync", "1");
  f.model.start();
  ASSERT_TRUE(f.callNow(CMD_SHELL_SET_VIEW, {{"view", "social"}}).ok());
  ASSERT_TRUE(f.callNow(CMD_SETTINGS_SET_WARN_AT, {{"percent", 30}}).ok());
  // Holding only the profiles table stops the switch's own write while requests for the settings
  // row still get through. That opens the gap in which a waiting change could create the row
  // again.
  f.backend.held.insert("profiles");
  f.profile["sync_app_settings"] = false;
  Task<CommandResult> off =
      f.call(CMD_SOCIAL_SET_PRIVACY, {{"field", "syncAppSettings"}, {"on", false}});
  // Moves past both the quiet time and the retry delay while the switch is still being written, so
  // either timer would have fired by now.
  f.clock.advance(SettingsSync::RETRY);
  // Releasing one answer can lead to another held request, so this goes on until nothing is left.
  while (f.backend.releaseOne()) {
  }
  f.backend.held.clear();
  f.runAll();
  ASSERT_TRUE(off.done());
  const auto writes = f.backend.queriesOf("app_settings");
  ASSERT_FALSE(writes.empty());
  // The last request for the table has to be the deletion; an upload after it would have brought
  // the row back.
  EXPECT_EQ(writes.back().verb, TableQuery::Verb::Delete);
  EXPECT_TRUE(f.uploads().empty());
  // Turning sync off stores "0", whereas signing out removes the key.
  EXPECT_EQ(f.prefs.get("switch2_social_settings_sync"), "0");
  EXPECT_FALSE(f.prefs.get(SETTINGS_PENDING_KEY).has_value());
}

TEST(SettingsSyncWiring, AFailureReachesThePage) {
  SignedInFixture f;
  f.prefs.set("switch2_social_settings_sync", "1");
  // An array is valid JSON but not a row, so this fails as a whole and the error names no column.
  f.settingsRow = Json::array();
  f.model.start();
  EXPECT_EQ(f.callNow(CMD_SETTINGS_SYNC_GET_STATE)->at("error"),
            "Your app settings couldn't be loaded from your account: The backend's settings row "
            "could not be read (not an object).");
  // One failed download gives the page one event, not a series of them.
  ASSERT_EQ(f.payloadsOf(EVENT_SETTINGS_SYNC_STATE).size(), 1u);
}

}  // namespace
}  // namespace trovik::app
