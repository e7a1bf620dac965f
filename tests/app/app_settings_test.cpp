/*
 * Checks how AppSettingsStore turns stored texts into AppSettings and back, and whom it tells
 * about a change. A read repairs or replaces values it cannot use, a write sets or removes one key
 * and notifies listeners as Local, and applyRemote cleans a partial set of values, stores what is
 * left and notifies as Remote. Listeners receive the complete settings, not just the value that
 * changed.
 */
#include "app/app_settings.h"

#include <gtest/gtest.h>

#include "tests/support/memory_preference_store.h"
#include "tests/support/recording_logger.h"

namespace trovik::app {
namespace {

class AppSettingsTest : public ::testing::Test {
 protected:
  testing::MemoryPreferenceStore prefs;
  testing::RecordingLogger log;
  AppSettingsStore store{prefs, log};
};

TEST_F(AppSettingsTest, DefaultsWhenNothingIsStoredOrTheStoreRefuses) {
  EXPECT_EQ(store.read(), AppSettings{});
  prefs.values = {{"switch2_autoconnect", "1"}, {"switch2_lowbat_enabled", "0"}};
  // The keys still hold values, yet a refused read gives the defaults as if nothing were stored.
  prefs.refuseReads = true;
  EXPECT_EQ(store.read(), AppSettings{});
}

TEST_F(AppSettingsTest, ReadsEachKeyByItsOwnRule) {
  struct Row {
    const char* key;
    const char* stored;
    std::function<bool(const AppSettings&)> check;
  };
  // The threshold is rounded and held between 5 and 50, so "12.5" gives 13 and "77" gives 50,
  // while text that is no number gives 20. The on/off keys want exactly "1", so "true" and "yes"
  // mean off. The promo key is looser and takes "x" as set.
  const Row rows[] = {
      {"switch2_lowbat_threshold", "3", [](auto& s) { return s.lowBatteryThreshold == 5; }},
      {"switch2_lowbat_threshold", "77", [](auto& s) { return s.lowBatteryThreshold == 50; }},
      {"switch2_lowbat_threshold", "abc", [](auto& s) { return s.lowBatteryThreshold == 20; }},
      {"switch2_lowbat_threshold", "12.5", [](auto& s) { return s.lowBatteryThreshold == 13; }},
      {"switch2_lowbat_threshold", "", [](auto& s) { return s.lowBatteryThreshold == 20; }},
      {"switch2_lowbat_enabled", "0", [](auto& s) { return !s.lowBatteryEnabled; }},
      {"switch2_lowbat_enabled", "yes", [](auto& s) { return !s.lowBatteryEnabled; }},
      {"switch2_autoconnect", "true", [](auto& s) { return !s.autoConnect; }},
      {"switch2_autoconnect", "1", [](auto& s) { return s.autoConnect; }},
      {"switch2_stealth", "1", [](auto& s) { return s.advancedStealth; }},
      {"switch2_native_promo_dismissed", "x", [](auto& s) { return s.nativePromoDismissed; }},
      {"switch2_native_promo_dismissed", "0", [](auto& s) { return !s.nativePromoDismissed; }},
      {"switch2_tollivar_shown", "no", [](auto& s) { return s.tollivarShown == "no"; }},
      {"switch2_tollivar_shown", "maybe", [](auto& s) { return !s.tollivarShown; }},
  };
  for (const Row& row : rows) {
    // The assignment replaces the whole map, so no row sees the key of the row before.
    prefs.values = {{row.key, row.stored}};
    EXPECT_TRUE(row.check(store.read())) << row.key << "=" << row.stored;
  }
}

TEST_F(AppSettingsTest, WritesNotifyLocallyAndListenersSurviveAFailingOne) {
  std::vector<std::string> heard;
  // The throwing listener is registered first, so the second one is reached only if the store
  // catches the exception.
  Subscription bad =
      store.subscribe([](const AppSettings&, SettingsSource) { throw std::runtime_error("boom"); });
  Subscription good = store.subscribe([&](const AppSettings& s, SettingsSource src) {
    heard.push_back(std::string(src == SettingsSource::Local ? "local" : "remote") + ":" +
                    std::to_string(s.lowBatteryThreshold));
  });
  store.write(AppSetting::LowBatteryThreshold, 35);
  store.write(AppSetting::AutoConnect, true);
  // An empty value removes the key instead of storing something, and the threshold then reads as
  // its default of 20.
  store.write(AppSetting::LowBatteryThreshold, std::monostate{});
  EXPECT_EQ(prefs.values, (std::map<std::string, std::string>{{"switch2_autoconnect", "1"}}));
  // The second entry repeats 35 because the AutoConnect write also sends the full settings.
  EXPECT_EQ(heard, (std::vector<std::string>{"local:35", "local:35", "local:20"}));
  // Three writes each met the throwing listener once, which leaves three log lines.
  EXPECT_EQ(log.lines.size(), 3u);
  good.reset();
  store.write(AppSetting::AutoConnect, false);
  EXPECT_EQ(heard.size(), 3u);
}

TEST_F(AppSettingsTest, RemoteSettingsNeverClearAndAreCleanedFirst) {
  prefs.values = {{"switch2_stealth", "1"}, {"switch2_tollivar_shown", "yes"}};
  int remoteNotices = 0;
  Subscription sub = store.subscribe([&](const AppSettings&, SettingsSource src) {
    remoteNotices += src == SettingsSource::Remote;
  });
  RemoteAppSettings remote;
  remote.lowBatteryThreshold = 12.6;
  // "maybe" is not an accepted value, so it is dropped and the stored "yes" stays. The stealth
  // flag is not set in remote and keeps its "1" as well.
  remote.tollivarShown = "maybe";
  AppSettings after = store.applyRemote(remote);
  EXPECT_EQ(prefs.values.at("switch2_lowbat_threshold"), "13");
  EXPECT_EQ(prefs.values.at("switch2_tollivar_shown"), "yes");
  EXPECT_TRUE(after.advancedStealth);
  EXPECT_EQ(remoteNotices, 1);
  store.applyRemote({});
  EXPECT_EQ(remoteNotices, 1) << "nothing written, nobody told";
}

// Halves round up, so 22.5 gives 23. NaN and a JSON string give the default 20, even when the
// string reads "30", because only a JSON number is accepted.
TEST(ClampThreshold, RoundsAndClampsNumbersOnly) {
  EXPECT_EQ(clampThreshold(4.5), 5);
  EXPECT_EQ(clampThreshold(22.5), 23);
  EXPECT_EQ(clampThreshold(-3.0), 5);
  EXPECT_EQ(clampThreshold(std::nan("")), 20);
  EXPECT_EQ(clampThreshold(Json("30")), 20);
  EXPECT_EQ(clampThreshold(Json(49.6)), 50);
}

}  // namespace
}  // namespace trovik::app
