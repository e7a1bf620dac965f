/*
 * Checks on a virtual clock that local changes are sent once, with the latest values, after 1500
 * ms without another change, and that remote changes or disabled sync send nothing.
 */
#include "app/settings/settings_push.h"

#include <gtest/gtest.h>

#include "core/virtual_clock.h"

namespace trovik::app {
namespace {

struct SettingsPushFixture {
  VirtualClock clock;
  bool enabled = true;
  std::vector<AppSettings> pushed;
  // Both callbacks capture this, so the fixture has to stay where it was built.
  SettingsPush push{clock,
                    {.enabled = [this] { return enabled; },
                     .push = [this](const AppSettings& s) { pushed.push_back(s); }}};
};

AppSettings withThreshold(int t) {
  AppSettings s;
  s.lowBatteryThreshold = t;
  return s;
}

TEST(SettingsPush, SendsTheLatestLocalSettingsAfterOneAndAHalfQuietSeconds) {
  SettingsPushFixture f;
  f.push.changed(withThreshold(10), SettingsSource::Local);
  f.clock.advance(Duration(1000));
  f.push.changed(withThreshold(15), SettingsSource::Local);
  // The change at 1000 ms restarted the wait, so the send is due at 2500 ms; this step ends at
  // 2499.
  f.clock.advance(Duration(1499));
  EXPECT_TRUE(f.pushed.empty());
  f.clock.advance(Duration(1));
  ASSERT_EQ(f.pushed.size(), 1u);
  EXPECT_EQ(f.pushed[0].lowBatteryThreshold, 15);
}

TEST(SettingsPush, NeverSendsRemoteChangesOrWhileSyncIsOff) {
  SettingsPushFixture f;
  f.push.changed(withThreshold(10), SettingsSource::Remote);
  f.enabled = false;
  f.push.changed(withThreshold(20), SettingsSource::Local);
  f.clock.advance(Duration(5000));
  EXPECT_TRUE(f.pushed.empty());
}

}  // namespace
}  // namespace trovik::app
