/*
 * Replays rig updates through ReadyWatch, which turns them into ready and charged notices, and
 * through SessionNotices, which puts the settings, the window focus and the permission between
 * those notices and the notifier. The order of updates matters, because a notice comes from a
 * change the watch saw happen and not from one state by itself. The text of a ready notice is
 * checked separately for both temperature units.
 */
#include "app/alerts/session_notices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/alerts/alerts_fakes.h"
#include "tests/support/memory_preference_store.h"
#include "tests/support/recording_logger.h"

namespace trovik::app {
namespace {

// One rig update: the few fields the watch reads.
struct Update {
  // The defaults are a connected, idle rig at 200 with a target of 480, so a case names just the
  // fields it changes. An empty {} is the quiet first update that a later change is measured
  // against.
  bool connected = true;
  std::int64_t connectionId = 1;
  bool heating = false;
  int temperature = 200;
  int target = 480;
  int offset = 0;
  bool charging = false;
  int battery = 80;
};

rig::RigState stateOf(const Update& u) {
  rig::RigState s;
  s.connected = u.connected;
  s.connectionId = u.connectionId;
  s.heating = u.heating;
  s.temperature = u.temperature;
  s.targetTemp = u.target;
  s.tempOffset = u.offset;
  s.charging = u.charging;
  s.battery = u.battery;
  return s;
}

struct WatchCase {
  const char* name;
  std::vector<Update> updates;
  std::vector<ReadyNotice> expected;  // one per update
};

// The first member is the temperature to announce, empty when there is none, and the second says
// that the battery is charged.
const ReadyNotice NO_NOTICE{};
const ReadyNotice READY_480{480, false};
const ReadyNotice CHARGED{std::nullopt, true};

// With a target of 480 a reading of 475 is ready and 474 is not, and the notice carries the target
// 480 rather than the reading. An offset of 20 moves the target to 500, so 480 is then too low.
// Falling to 470 and rising to 481 in the same session stays silent. For the battery, a charge
// that was told at 100 % is not told again when it ends, while the later climb from 96 to 100 is a
// new charge and is.
TEST(ReadyWatch, TellsEachMomentOnceAndOnlyWhenItWasSeenComing) {
  const std::vector<WatchCase> cases = {
      {"ready once per session, within the tolerance",
       {{},
        {.heating = true},
        {.heating = true, .temperature = 475},
        {.heating = true, .temperature = 480},
        {.heating = true, .temperature = 470},
        {.heating = true, .temperature = 481}},
       {NO_NOTICE, NO_NOTICE, READY_480, NO_NOTICE, NO_NOTICE, NO_NOTICE}},
      {"just outside the tolerance is not ready",
       {{}, {.heating = true, .temperature = 474}},
       {NO_NOTICE, NO_NOTICE}},
      {"the next session is told again",
       {{},
        {.heating = true, .temperature = 480},
        {.temperature = 470},
        {.heating = true, .temperature = 480}},
       {NO_NOTICE, READY_480, NO_NOTICE, READY_480}},
      {"the session's offset moves the target",
       {{},
        {.heating = true, .temperature = 480, .offset = 20},
        {.heating = true, .temperature = 500, .offset = 20}},
       {NO_NOTICE, NO_NOTICE, {500, false}}},
      {"a session already going when the link came back is not told",
       {{},
        {.heating = true},
        {.connected = false},
        {.connectionId = 2, .heating = true},
        {.connectionId = 2, .heating = true, .temperature = 480}},
       {NO_NOTICE, NO_NOTICE, NO_NOTICE, NO_NOTICE, NO_NOTICE}},
      {"a session first seen heating on a new connection is not told",
       {{.connectionId = 3, .heating = true},
        {.connectionId = 3, .heating = true, .temperature = 480}},
       {NO_NOTICE, NO_NOTICE}},
      {"charged when charging ends at 100 %",
       {{.charging = true, .battery = 98},
        {.charging = true, .battery = 99},
        {.charging = false, .battery = 100},
        {.battery = 100}},
       {NO_NOTICE, NO_NOTICE, CHARGED, NO_NOTICE}},
      {"charged when 100 % is reached while still charging, once per charge",
       {{.charging = true, .battery = 99},
        {.charging = true, .battery = 100},
        {.charging = false, .battery = 100},
        {.charging = true, .battery = 100},
        {.charging = true, .battery = 95},
        {.charging = false, .battery = 95},
        {.charging = true, .battery = 96},
        {.charging = true, .battery = 100}},
       {NO_NOTICE, CHARGED, NO_NOTICE, NO_NOTICE, NO_NOTICE, NO_NOTICE, NO_NOTICE, CHARGED}},
      {"a full rig found on connecting, or charging that stops short, is not told",
       {{.battery = 100},
        {.charging = true, .battery = 100},
        {.charging = true, .battery = 90},
        {.charging = false, .battery = 90}},
       {NO_NOTICE, NO_NOTICE, NO_NOTICE, NO_NOTICE}},
      {"a link drop is not the end of a charge",
       {{.charging = true, .battery = 99}, {.connected = false, .battery = 100}},
       {NO_NOTICE, NO_NOTICE}},
  };
  for (const WatchCase& c : cases) {
    // The watch remembers earlier updates and what it has already told, so each case needs a new
    // one.
    ReadyWatch watch;
    std::vector<ReadyNotice> got;
    // One result is kept for each update, quiet ones included, so the comparison also fails when a
    // notice comes one update early or late.
    for (const Update& u : c.updates) got.push_back(watch.check(stateOf(u)));
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

// Celsius is rounded to the nearest half degree, and a whole result has no decimals. 480°F is
// 248.9 and becomes 249, while 481°F is 249.4 and becomes 249.5.
TEST(ReadyText, InTheDisplayUnit) {
  EXPECT_EQ(readyText(480, rig::TempUnit::F), "Ready: 480°F");
  EXPECT_EQ(readyText(480, rig::TempUnit::C), "Ready: 249°C");
  EXPECT_EQ(readyText(500, rig::TempUnit::C), "Ready: 260°C");
  EXPECT_EQ(readyText(481, rig::TempUnit::C), "Ready: 249.5°C");
}

struct NoticesFixture {
  // The unit is passed as a callback that reads the member when it is called, so a test can change
  // the unit after construction. Permission is granted before start(), and a test that needs
  // another answer sets it afterwards.
  NoticesFixture() : settings(prefs, log), notices(settings, notifier, [this] { return unit; }) {
    notifier.state = NotificationPermission::Granted;
    notices.start();
  }
  // A session that reaches 480 °F, then a charge that ends at 100 %.
  void runSessionAndCharge() {
    // The third update reaches the target. The fourth has heating off again, which ends the
    // session, and is charging at 99 %. The fifth has charging off at 100 %, which completes the
    // charge. That makes one ready and one charged moment, in this order.
    for (const Update& u : std::vector<Update>{{},
                                               {.heating = true},
                                               {.heating = true, .temperature = 480},
                                               {.charging = true, .battery = 99},
                                               {.battery = 100}})
      notices.onRigChange(stateOf(u));
  }
  std::vector<std::string> titles() const {
    std::vector<std::string> out;
    for (const auto& n : notifier.shown) out.push_back(n.title + " [" + n.tag + "]");
    return out;
  }

  // Members are built in this order, so the store, log, settings and notifier must stay above
  // notices, which is constructed from them.
  testing::MemoryPreferenceStore prefs;
  testing::RecordingLogger log;
  AppSettingsStore settings;
  FakeNotifier notifier;
  rig::TempUnit unit = rig::TempUnit::F;
  SessionNotices notices;
};

TEST(SessionNotices, OffUntilTurnedOnThenEachBehindItsOwnSwitch) {
  NoticesFixture off;
  off.runSessionAndCharge();
  EXPECT_TRUE(off.notifier.shown.empty());

  NoticesFixture ready;
  // The unit changes the wording only; the session still has its target in Fahrenheit.
  ready.unit = rig::TempUnit::C;
  ready.settings.write(AppSetting::NotifyReady, true);
  ready.runSessionAndCharge();
  EXPECT_EQ(ready.titles(), std::vector<std::string>{"Ready: 249°C [session-ready]"});

  NoticesFixture both;
  both.settings.write(AppSetting::NotifyReady, true);
  both.settings.write(AppSetting::NotifyCharged, true);
  both.runSessionAndCharge();
  EXPECT_EQ(both.titles(),
            (std::vector<std::string>{"Ready: 480°F [session-ready]", "Charged [charged]"}));
}

TEST(SessionNotices, QuietWhileFocusedOnlyWhenChosenAndWithoutPermission) {
  NoticesFixture focusedAnyway;
  focusedAnyway.settings.write(AppSetting::NotifyCharged, true);
  // Focus alone does not silence a notice. NotifyOnlyInBackground has not been turned on here, so
  // the charge is still shown.
  focusedAnyway.notices.setWindowFocused(true);
  focusedAnyway.runSessionAndCharge();
  EXPECT_EQ(focusedAnyway.notifier.shown.size(), 1u);

  NoticesFixture background;
  background.settings.write(AppSetting::NotifyCharged, true);
  background.settings.write(AppSetting::NotifyOnlyInBackground, true);
  background.notices.setWindowFocused(true);
  background.runSessionAndCharge();
  EXPECT_TRUE(background.notifier.shown.empty());
  // Losing focus does not bring back the notice that was held: after a second charge from 99 to
  // 100 the count is 1, not 2.
  background.notices.setWindowFocused(false);
  background.notices.onRigChange(stateOf({.charging = true, .battery = 99}));
  background.notices.onRigChange(stateOf({.battery = 100}));
  EXPECT_EQ(background.notifier.shown.size(), 1u);

  NoticesFixture denied;
  // The switch is on and the session reaches its target, so the denied permission is what keeps
  // the list empty.
  denied.notifier.state = NotificationPermission::Denied;
  denied.settings.write(AppSetting::NotifyReady, true);
  denied.runSessionAndCharge();
  EXPECT_TRUE(denied.notifier.shown.empty());
}

TEST(SessionNotices, TurningASwitchOnAsksForPermissionOnce) {
  NoticesFixture f;
  f.notifier.state = NotificationPermission::Undecided;
  // This setting only limits when notices appear and turns none on, so writing it must not ask for
  // permission.
  f.settings.write(AppSetting::NotifyOnlyInBackground, true);
  EXPECT_EQ(f.notifier.requests, 0);
  // The test calls nothing on notices here; the write to the settings has to lead to the request
  // by itself.
  f.settings.write(AppSetting::NotifyReady, true);
  EXPECT_EQ(f.notifier.requests, 1);
  f.settings.write(AppSetting::NotifyCharged, true);
  EXPECT_EQ(f.notifier.requests, 1) << "already granted";
}

}  // namespace
}  // namespace trovik::app
