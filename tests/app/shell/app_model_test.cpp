#include <gtest/gtest.h>

#include "app/page_contract.h"
#include "automation/local_api_commands.h"
#include "rig/gatt_layout.h"
#include "tests/app/shell/app_model_fixture.h"

namespace trovik::app {
namespace {

TEST(AppModel, PickingTheRigInTheChooserConnectsAndEveryPatchReachesThePage) {
  AppModelFixture f;
  Task<CommandResult> connect = f.call(CMD_RIG_CONNECT, {{"deviceType", "switch2"}});
  f.runUntilScanning();
  ASSERT_FALSE(f.payloadsOf(EVENT_CHOOSER_STATE).empty());
  EXPECT_EQ(
      f.payloadsOf(EVENT_CHOOSER_STATE).back(),
      (Json{{"open", true}, {"status", "Scanning for Switch..."}, {"devices", Json::array()}}));
  // The first connect event, not the last, shows that "connecting" was announced as soon as the
  // attempt began.
  EXPECT_EQ(f.payloadsOf(EVENT_CONNECT_STATE).front(),
            (Json{{"connecting", true}, {"error", nullptr}}));

  f.ble.advertise(RIG, "Trovik", -50,
                  {std::string(rig::gattLayout(rig::DeviceType::Switch2).advertisedService)});
  const Json listed = f.payloadsOf(EVENT_CHOOSER_STATE).back();
  EXPECT_EQ(listed["status"], "Pick your rig");
  EXPECT_EQ(listed["devices"],
            Json::array({{{"deviceId", RIG}, {"name", "Trovik"}, {"signal", "Strong"}}}));
  // A page that loads in the middle of a scan asks for the state instead of hearing events, so
  // both routes must give the same chooser.
  EXPECT_EQ(f.callNow(CMD_UI_GET_STATE)->at("chooser"), listed);

  ASSERT_TRUE(f.callNow(CMD_CHOOSER_PICK, {{"deviceId", RIG}}).ok());
  CommandResult linked = f.finish(connect);
  ASSERT_TRUE(linked.ok());
  EXPECT_EQ(*linked, Json(true));
  EXPECT_FALSE(f.payloadsOf(EVENT_CHOOSER_STATE).back()["open"].get<bool>());
  EXPECT_EQ(f.payloadsOf(EVENT_CONNECT_STATE).back(),
            (Json{{"connecting", false}, {"error", nullptr}}));

  // The page's copy, rebuilt from the record it had at load plus every patch, is the record.
  Json copy = Json::object();
  // Patches are merged in the order they were emitted, so a later value for a member replaces an
  // earlier one.
  for (const Json& patch : f.payloadsOf(EVENT_RIG_PATCH)) copy.update(patch);
  const Json record = *f.callNow(CMD_RIG_GET_STATE);
  EXPECT_EQ(copy["connected"], true);
  // The copy starts empty, so only members carried by at least one patch are compared with the
  // record.
  for (const auto& [member, value] : copy.items()) EXPECT_EQ(record[member], value) << member;
}

TEST(AppModel, CancellingTheChooserShowsTheConnectFailureForSevenSeconds) {
  AppModelFixture f;
  Task<CommandResult> connect = f.call(CMD_RIG_CONNECT, {{"deviceType", "switchgo"}});
  f.runUntilScanning();
  ASSERT_TRUE(f.callNow(CMD_CHOOSER_CANCEL).ok());
  CommandResult result = f.finish(connect);
  ASSERT_TRUE(result.ok());
  // Cancelling is an ordinary outcome: the command succeeds with false, and the failure text
  // travels in the connect state instead.
  EXPECT_EQ(*result, Json(false));
  EXPECT_FALSE(f.ble.scanning);
  const Json failed{{"connecting", false}, {"error", ConnectFlow::FAILED}};
  EXPECT_EQ(f.callNow(CMD_UI_GET_STATE)->at("connect"), failed);
  f.clock.advance(ConnectFlow::ERROR_SHOWN_FOR);
  EXPECT_EQ(f.payloadsOf(EVENT_CONNECT_STATE).back(),
            (Json{{"connecting", false}, {"error", nullptr}}));
}

// Since `callNow` expects a finished task, each refusal also has to arrive without any wait. The
// three cases are an unknown value, a missing key and a value of the wrong type, each with its own
// message.
TEST(AppModel, ConnectRefusesAnUnknownModelBeforeTouchingTheRadio) {
  AppModelFixture f;
  const std::vector<std::pair<Json, std::string>> cases{
      {{{"deviceType", "switch3"}}, "Unknown device type switch3"},
      {Json::object(), "invalid args `deviceType` for command `rig_connect`: missing required key"},
      {{{"deviceType", 2}},
       "invalid args `deviceType` for command `rig_connect`: expected a string"},
  };
  for (const auto& [args, error] : cases) {
    CommandResult r = f.callNow(CMD_RIG_CONNECT, args);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), error);
  }
  EXPECT_TRUE(f.ble.calls.empty());
}

// The local control server's host commands, recording what the hub hands them. The record
// is shared with the commands because the model (whose hub publishes once more as it stops)
// outlives this fake.
struct LocalServerRecord {
  std::optional<std::string> token;
  std::vector<Json> published;
  std::vector<Json> results;
};

// Adds the three server commands to the table and returns the record they fill. Call it before
// `model.start()`, which already configures and publishes. The handlers finish without waiting, so
// their effects are visible as soon as the model calls them.
std::shared_ptr<LocalServerRecord> fakeLocalServer(CommandTable& table) {
  using namespace local_api;
  auto record = std::make_shared<LocalServerRecord>();
  table.add(CMD_CONFIGURE, configureArgs(), [record](Json args) -> Task<CommandResult> {
    record->token = args["token"];
    co_return Json(nullptr);
  });
  table.add(CMD_PUBLISH_STATE, publishStateArgs(), [record](Json args) -> Task<CommandResult> {
    record->published.push_back(args);
    co_return Json(nullptr);
  });
  table.add(CMD_COMMAND_RESULT, commandResultArgs(), [record](Json args) -> Task<CommandResult> {
    record->results.push_back(args);
    co_return Json(nullptr);
  });
  return record;
}

TEST(AppModel, TheLocalApiRunsOnlyWithItsFlagAndCommunityFeaturesOn) {
  struct Case {
    std::map<std::string, std::string> prefs;
    bool serves;
  };
  // The second row has no community flag but a stored auth entry, and still serves. The last row
  // has the flag set to "0" and no auth entry, and does not.
  const std::vector<Case> cases{
      {{{"switch2_local_enabled", "1"}, {"switch2_social_enabled", "1"}}, true},
      {{{"switch2_local_enabled", "1"}, {"switch2_social_auth", "{}"}}, true},
      {{{"switch2_local_enabled", "1"}}, false},
      {{{"switch2_local_enabled", "0"}, {"switch2_social_enabled", "1"}}, false},
      {{{"switch2_local_enabled", "1"}, {"switch2_social_enabled", "0"}}, false},
  };
  for (const Case& c : cases) {
    AppModelFixture f;
    auto server = fakeLocalServer(f.ble.table);
    for (const auto& [key, value] : c.prefs) f.prefs.set(key, value);
    f.model.start();
    EXPECT_EQ(server->token.has_value(), c.serves) << Json(c.prefs);
    // The clock has not moved since the start, so the first publish has to happen during the start
    // itself.
    EXPECT_EQ(!server->published.empty(), c.serves) << Json(c.prefs);
  }
}

TEST(AppModel, ALocalCommandIsAnsweredThroughTheRigCommandSet) {
  AppModelFixture f;
  auto server = fakeLocalServer(f.ble.table);
  f.prefs.set("switch2_local_enabled", "1");
  f.prefs.set("switch2_social_enabled", "1");
  f.model.start();
  ASSERT_TRUE(server->token.has_value());
  // Searching backwards from position 0 can only match at the very beginning, so this is a prefix
  // test.
  EXPECT_EQ(server->token->rfind("ltv_", 0), 0u);
  EXPECT_EQ(f.prefs.get("local_api_token"), server->token);
  EXPECT_EQ(server->published.back()["enabled"], true);
  EXPECT_EQ(server->published.back()["state"]["connected"], false);

  // Emitting the event plays the part of the server passing on a client's request. The answer
  // carries the same id, and with no rig connected it is an error that leaves the radio unwritten.
  f.ble.table.emit(local_api::EVENT_COMMAND,
                   {{"id", "c1"}, {"action", "start"}, {"args", Json::object()}});
  ASSERT_EQ(server->results.size(), 1u);
  EXPECT_EQ(server->results[0],
            (Json{{"id", "c1"}, {"result", {{"ok", false}, {"error", "No rig connected."}}}}));
  EXPECT_EQ(f.ble.count(ble::CMD_WRITE), 0u);

  // Publishing goes on every 250 ms.
  const std::size_t before = server->published.size();
  // 1000 ms holds 1000 / 250 = 4 publishing intervals, and one landing exactly on the end of the
  // advance counts too.
  f.clock.advance(std::chrono::milliseconds(1000));
  EXPECT_EQ(server->published.size(), before + 4);
}

}  // namespace
}  // namespace trovik::app
