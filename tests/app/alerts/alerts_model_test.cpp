/*
 * Tests the alerts model end to end: rig changes, settings writes and commands go in, and the
 * tests look at its JSON state, the states it publishes, the notifications shown and the stored
 * preferences. The fixture wires the real model, settings store and update service to a fake
 * notifier, a fake update channel and in-memory preferences. Time comes from a virtual clock, so a
 * delay passes only when a test advances it.
 */
#include "app/alerts/alerts_model.h"

#include <gtest/gtest.h>

#include "app/alerts/alerts_commands.h"
#include "app/page_contract.h"
#include "tests/app/alerts/alerts_fakes.h"
#include "tests/support/memory_preference_store.h"
#include "tests/support/recording_logger.h"
#include "tests/support/run_task.h"

namespace trovik::app {
namespace {

using namespace std::chrono_literals;
using testing::runToCompletion;

// Holds a Linux address and a signed Windows entry, so one manifest serves both the manual and the
// in-place update path.
std::string manifestFor(const char* version) {
  return std::string(R"({"version":")") + version +
         R"(","notes":"n","linux":{"url":"https://u/t.flatpak"},)"
         R"("platforms":{"windows-x86_64":{"url":"https://u/t.msi","signature":"s"}}})";
}

struct AlertsModelFixture {
  explicit AlertsModelFixture(UpdatePath path = UpdatePath::Manual,
                              Result<std::string> manifest = fail("unreachable"))
      : settings(prefs, log),
        updates(
            channel, {path, "windows-x86_64", "1.4.2"}, [] {}, log),
        model({clock, table, settings, prefs, notifier, updates, log}) {
    // The manifest, the commands and the state listener must all be in place before start(),
    // because the first update check runs within this constructor and its published state is what
    // some tests read.
    channel.manifest = std::move(manifest);
    table.add(CMD_OPENER_OPEN, {{"url", ArgType::Text}}, [this](Json args) -> Task<CommandResult> {
      opened.push_back(args["url"].get<std::string>());
      co_return Json(nullptr);
    });
    registerAlertsCommands(table, model);
    events = table.listen(EVENT_ALERTS_STATE, [this](const Json& p) { states.push_back(p); });
    model.start();
    clock.runDue();
  }

  // Merges the patch into the held record first, so the model gets the change together with the
  // record as it stands afterwards. Just these four members are carried over; a test that patches
  // another one must add it here.
  void change(rig::RigStatePatch patch) {
    if (patch.connected) state.connected = *patch.connected;
    if (patch.battery) state.battery = *patch.battery;
    if (patch.charging) state.charging = *patch.charging;
    if (patch.heating) state.heating = *patch.heating;
    model.onRigChange(patch, state);
  }
  void connect(int battery) {
    rig::RigStatePatch p;
    p.connected = true;
    p.battery = battery;
    change(p);
  }
  void disconnect() {
    rig::RigStatePatch p;
    p.connected = false;
    change(p);
  }
  void battery(int percent) {
    rig::RigStatePatch p;
    p.battery = percent;
    change(p);
  }
  void heating(bool on) {
    rig::RigStatePatch p;
    p.heating = on;
    change(p);
  }
  void session() {
    heating(true);
    heating(false);
  }
  // Runs a command to its end on the virtual clock. A failure comes back as its message in a JSON
  // string, so tests compare results and errors the same way.
  Json call(const char* name, Json args = Json::object()) {
    auto r = runToCompletion(clock, table.invoke(name, std::move(args)));
    return r ? *r : Json(r.error());
  }

  VirtualClock clock;
  CommandTable table;
  testing::MemoryPreferenceStore prefs;
  testing::RecordingLogger log;
  AppSettingsStore settings;
  FakeNotifier notifier;
  FakeChannel channel;
  UpdateService updates;
  AlertsModel model;
  rig::RigState state;
  std::vector<std::string> opened;
  std::vector<Json> states;
  // Declared last and so destroyed first, before the states its listener writes to.
  Subscription events;
};

TEST(AlertsModelTest, LowBatteryDialogOpensAndDontShowAgainIsStored) {
  AlertsModelFixture f;
  f.connect(25);
  // 25 leaves the warning closed and 20 opens it.
  f.battery(20);
  EXPECT_EQ(f.model.toJson()["lowBattery"], (Json{{"battery", 20}}));
  EXPECT_EQ(f.states.back()["lowBattery"]["battery"], 20);
  f.call(CMD_ALERTS_DISMISS_LOW_BATTERY, {{"forever", true}});
  EXPECT_TRUE(f.model.toJson()["lowBattery"].is_null());
  EXPECT_TRUE(f.settings.read().lowBatteryDismissed);
  EXPECT_TRUE(f.notifier.shown.empty()) << "the window is visible";
}

TEST(AlertsModelTest, HiddenWindowGetsATaggedNotificationOnlyWithPermission) {
  AlertsModelFixture f;
  // The first connection asks for permission and gets this refusal, so the reading of 19 has no
  // way to notify.
  f.notifier.answer = NotificationPermission::Denied;
  f.model.setWindowVisible(false);
  f.connect(19);
  EXPECT_TRUE(f.notifier.shown.empty());

  AlertsModelFixture g;
  g.model.setWindowVisible(false);
  // Dismissing for good silences the dialog alone; the notification for a hidden window still goes
  // out.
  g.settings.write(AppSetting::LowBatteryDismissed, true);
  g.connect(30);
  g.battery(19);
  EXPECT_EQ(g.notifier.shown,
            (std::vector<SystemNotification>{
                {"Low battery", "Your Switch is at 19% battery remaining.", "low-battery"}}));
  EXPECT_TRUE(g.model.toJson()["lowBattery"].is_null()) << "dismissed for good";
}

TEST(AlertsModelTest, PermissionIsAskedOnTheFirstConnectionWithTheWarningOnAndWhenSwitchedOn) {
  AlertsModelFixture f;
  f.connect(80);
  f.disconnect();
  // The first request settled the permission, so reconnecting does not ask again.
  f.connect(80);
  EXPECT_EQ(f.notifier.requests, 1);

  AlertsModelFixture g;
  g.settings.write(AppSetting::LowBatteryEnabled, false);
  g.connect(80);
  EXPECT_EQ(g.notifier.requests, 0);
  // Switching the warning on while connected asks at once, without waiting for the next
  // connection.
  g.settings.write(AppSetting::LowBatteryEnabled, true);
  EXPECT_EQ(g.notifier.requests, 1);
  g.settings.write(AppSetting::LowBatteryEnabled, false);
  g.settings.write(AppSetting::LowBatteryEnabled, true);
  EXPECT_EQ(g.notifier.requests, 1) << "the user has decided";
}

TEST(AlertsModelTest, ChangingTheThresholdRearmsTheWarning) {
  AlertsModelFixture f;
  f.connect(18);
  f.call(CMD_ALERTS_DISMISS_LOW_BATTERY, {{"forever", false}});
  // 17 belongs to the same dip as the dismissed 18, so the dialog stays closed.
  f.battery(17);
  EXPECT_TRUE(f.model.toJson()["lowBattery"].is_null());
  // No new reading follows: the write itself must make the model check the last one, 17, against
  // 25.
  f.settings.write(AppSetting::LowBatteryThreshold, 25);
  EXPECT_EQ(f.model.toJson()["lowBattery"], (Json{{"battery", 17}}));
}

TEST(AlertsModelTest, AccountSettingsDoNotRearmTheWarning) {
  AlertsModelFixture f;
  f.connect(18);
  f.call(CMD_ALERTS_DISMISS_LOW_BATTERY, {{"forever", false}});
  RemoteAppSettings remote;
  remote.lowBatteryThreshold = 25;
  // The same new threshold as in the test above, but arriving from the account: it is stored, yet
  // the dismissed warning stays closed.
  f.settings.applyRemote(remote);
  EXPECT_TRUE(f.model.toJson()["lowBattery"].is_null());
  EXPECT_EQ(f.settings.read().lowBatteryThreshold, 25);
}

TEST(AlertsModelTest, SupportPromptOpens1500msAfterTheThirdSessionWhenIdle) {
  AlertsModelFixture f;
  f.connect(80);
  f.session();
  f.session();
  // Two sessions are not enough, however long the rig then stays idle.
  f.clock.advance(10s);
  EXPECT_FALSE(f.model.supportPromptOpen());
  f.session();
  EXPECT_EQ(f.model.sessionsDone(), 3);
  f.clock.advance(1000ms);
  f.heating(true);  // heating again: the wait stops and restarts once idle
  f.clock.advance(5s);
  EXPECT_FALSE(f.model.supportPromptOpen());
  f.heating(false);
  // The full 1500 ms count again from the end of heating; the 1000 ms waited before the
  // interruption do not carry over.
  f.clock.advance(1499ms);
  EXPECT_FALSE(f.model.supportPromptOpen());
  f.clock.advance(1ms);
  EXPECT_TRUE(f.model.supportPromptOpen());
  EXPECT_TRUE(f.states.back()["supportPrompt"]);

  f.call(CMD_SUPPORT_ANSWER, {{"yes", true}});
  EXPECT_EQ(f.settings.read().tollivarShown, "yes");
  EXPECT_FALSE(f.model.supportPromptOpen());
  // Once answered, a further session and a long idle time must not bring the prompt back.
  f.session();
  f.clock.advance(10s);
  EXPECT_FALSE(f.model.supportPromptOpen());
}

TEST(AlertsModelTest, PublishedSessionCountRisesOncePerFinishedSessionNotOnALinkDrop) {
  AlertsModelFixture f;
  // Written after the model has started, so the expected 7 also shows that the stored count is
  // read later than that.
  f.prefs.values[SESSIONS_DONE_KEY] = "7";
  f.connect(80);
  const auto published = [&] { return f.states.back()["sessionsDone"].get<int>(); };
  EXPECT_EQ(published(), 7);
  f.heating(true);
  f.battery(79);  // more updates while heating count nothing
  EXPECT_EQ(published(), 7);
  f.heating(false);
  EXPECT_EQ(published(), 8);
  f.battery(78);  // nor do later updates while idle
  EXPECT_EQ(published(), 8);

  // Heating ends because the link dropped, in the same update: not a finished session.
  f.heating(true);
  // Both members go in one patch, since two separate changes with heating first would count as a
  // finished session.
  rig::RigStatePatch drop;
  drop.connected = false;
  drop.heating = false;
  f.change(drop);
  EXPECT_EQ(published(), 8);
  EXPECT_EQ(f.prefs.values[SESSIONS_DONE_KEY], "8");
  EXPECT_EQ(f.call(CMD_ALERTS_GET_STATE)["sessionsDone"], 8);
}

TEST(AlertsModelTest, SupportPromptWaitsWhileAnUpdateIsPending) {
  AlertsModelFixture f(UpdatePath::Manual, manifestFor("1.5.0"));
  // Three sessions are already on record, so the open update offer is what holds the prompt back,
  // even after 10 s.
  f.prefs.values[SESSIONS_DONE_KEY] = "3";
  f.connect(80);
  f.clock.advance(10s);
  EXPECT_FALSE(f.model.supportPromptOpen());
  EXPECT_EQ(f.call(CMD_UPDATE_LATER), Json(true));
  // Closing the offer lets the prompt open after its usual delay.
  f.clock.advance(1500ms);
  EXPECT_TRUE(f.model.supportPromptOpen());
}

TEST(AlertsModelTest, UnreachableManifestShowsNoDialogAndNoError) {
  AlertsModelFixture f;
  EXPECT_TRUE(f.model.toJson()["update"].is_null());
  // Nothing may be published either: a failed check leaves the page's state untouched.
  EXPECT_TRUE(f.states.empty());
}

TEST(AlertsModelTest, ManualOfferDownloadOpensThePackageAddressAndCloses) {
  AlertsModelFixture f(UpdatePath::Manual, manifestFor("1.5.0"));
  EXPECT_EQ(f.states.back()["update"], (Json{{"versionName", "1.5.0"},
                                             {"changelog", "n"},
                                             {"downloadAddress", "https://u/t.flatpak"},
                                             {"manual", true},
                                             {"downloading", false},
                                             {"percent", 0}}));
  EXPECT_EQ(f.call(CMD_UPDATE_DOWNLOAD), Json(nullptr));
  // The address reaches the opener command that the fixture registered, which records it instead
  // of opening anything.
  EXPECT_EQ(f.opened, std::vector<std::string>{"https://u/t.flatpak"});
  EXPECT_TRUE(f.log.contains("update: opening the download https://u/t.flatpak"));
  EXPECT_TRUE(f.model.toJson()["update"].is_null());
}

TEST(AlertsModelTest, FailedInPlaceInstallReturnsTheDialogToUpdate) {
  AlertsModelFixture f(UpdatePath::InPlace, manifestFor("1.5.0"));
  // Runs inside the fake install after 50 of 200 bytes, hence the 25 percent expected below.
  f.channel.midway = [&] { return f.model.toJson()["update"]["percent"].get<int>(); };
  const Json result = f.call(CMD_UPDATE_DOWNLOAD);
  EXPECT_EQ(result, Json("signature does not match the update key"));
  EXPECT_EQ(f.channel.percentSeenMidway, 25);
  const Json update = f.model.toJson()["update"];
  // The failure resets the progress but keeps the offer, so the user can try again.
  EXPECT_EQ(update["downloading"], false);
  EXPECT_EQ(update["percent"], 0);
  EXPECT_EQ(update["versionName"], "1.5.0");
  EXPECT_TRUE(f.opened.empty());
}

TEST(AlertsModelTest, LaterIsRefusedWhileDownloading) {
  AlertsModelFixture f(UpdatePath::InPlace, manifestFor("1.5.0"));
  // Tries to close the offer in mid-download: 0 means it was refused, while -1 would mean this
  // never ran.
  f.channel.midway = [&] { return f.model.closeUpdate() ? 1 : 0; };
  f.call(CMD_UPDATE_DOWNLOAD);
  EXPECT_EQ(f.channel.percentSeenMidway, 0);
  // The install has failed by now, so the same request is accepted.
  EXPECT_EQ(f.call(CMD_UPDATE_LATER), Json(true));
}

}  // namespace
}  // namespace trovik::app
