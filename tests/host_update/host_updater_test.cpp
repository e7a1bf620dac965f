#include "host/update/host_updater.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "app/alerts/alerts_commands.h"
#include "app/page_contract.h"
#include "host/lib/qt_clock.h"
#include "tests/host_update/local_http_server.h"
#include "tests/host_update/qt_core_app.h"
#include "tests/support/memory_preference_store.h"
#include "tests/support/recording_logger.h"

namespace trovik::host::update {
namespace {

// Reports notifications as denied and drops every request. The callback given to requestPermission
// is never called, so nothing may wait for it.
class NoNotifier final : public app::Notifier {
 public:
  app::NotificationPermission permission() const override {
    return app::NotificationPermission::Denied;
  }
  void requestPermission(std::function<void(app::NotificationPermission)>) override {}
  void show(const app::SystemNotification&) override {}
};

// The program's own assembly on Linux, minus the window: the manifest from a local server,
// the offer reaching the page as "alerts:state", and "Download" handing the package address
// to the opener.
TEST(HostUpdaterTest, ALinuxBuildOffersTheNewerPackageAndOpensItsAddress) {
  testing::qtCoreApp();
  testing::LocalHttpServer server;
  server.answer(
      QStringLiteral("/latest.json"),
      {200,
       R"({"version":"1.5.0","notes":"Faster connect.","pub_date":"2026-12-01T00:00:00Z",)"
       R"("linux":{"url":"https://updates.example/trovik-1.5.0.flatpak"}})",
       true, false});
  QtClock clock;
  testing::RecordingLogger log;
  testing::MemoryPreferenceStore prefs;
  int restarts = 0;
  // The first address lies under the reserved .invalid domain, which does not resolve, so the
  // 1.5.0 offer can only come from the local server's address passed beside it.
  const auto settings = resolveUpdateSettings(
      {"https://updates.trovik.invalid/desktop/latest.json", ""},
      server.url(QStringLiteral("/latest.json")).toString().toStdString().c_str(), nullptr, log);
  HostUpdater updater(clock, log, settings, "1.4.2", [&] { ++restarts; });

  CommandTable table;
  std::vector<std::string> opened;
  // The download command reaches the opener through this same table, so the stub records the
  // address and nothing is launched.
  table.add(app::CMD_OPENER_OPEN, {{"url", ArgType::Text}}, [&](Json args) -> Task<CommandResult> {
    opened.push_back(args["url"].get<std::string>());
    co_return Json(nullptr);
  });
  app::AppSettingsStore appSettings(prefs, log);
  NoNotifier notifier;
  app::AlertsModel alerts({clock, table, appSettings, prefs, notifier, updater.service(), log});
  app::registerAlertsCommands(table, alerts);
  std::vector<Json> states;
  // Listening begins before alerts.start() so that the first published state cannot be missed.
  auto sub = table.listen(app::EVENT_ALERTS_STATE, [&](const Json& p) { states.push_back(p); });
  alerts.start();

  ASSERT_TRUE(testing::runLoopUntil([&] { return !states.empty(); }));
  // A copy, because `states` may grow while the loop runs and a reference into the vector could
  // then dangle.
  const Json update = states.back()["update"];
  EXPECT_EQ(update["versionName"], "1.5.0");
  EXPECT_EQ(update["changelog"], "Faster connect.");
  EXPECT_EQ(update["manual"], true);

  auto download = table.invoke(app::CMD_UPDATE_DOWNLOAD, Json::object());
  download.start();
  ASSERT_TRUE(testing::runLoopUntil([&] { return download.done(); }));
  EXPECT_TRUE(download.result());
  EXPECT_EQ(opened, std::vector<std::string>{"https://updates.example/trovik-1.5.0.flatpak"});
  // Handing the address to the opener also withdraws the offer, and on this manual path no restart
  // follows.
  EXPECT_TRUE(states.back()["update"].is_null());
  EXPECT_EQ(restarts, 0);
}

}  // namespace
}  // namespace trovik::host::update
