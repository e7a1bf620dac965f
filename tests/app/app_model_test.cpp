/*
 * Runs the AppModel against a fake Bluetooth bridge, an in-memory store and a virtual clock, and
 * uses it as the page would: commands go in by name through the command table and events come back
 * through a listener. The fixture keeps the events in order, so a test can look at the first, the
 * last or the whole series. A connect is a long task that stays open while the chooser waits for a
 * second command to pick or cancel.
 */
#include "app/app_model.h"

#include <gtest/gtest.h>

#include "app/page_contract.h"
#include "rig/gatt_layout.h"
#include "tests/support/fake_ble_bridge.h"
#include "tests/support/memory_preference_store.h"
#include "tests/support/recording_logger.h"

namespace trovik::app {
namespace {

struct Fixture {
  VirtualClock clock;
  testing::FakeBleBridge ble{clock};
  testing::MemoryPreferenceStore prefs;
  testing::RecordingLogger log;
  AppModel model{clock, ble.table, prefs, log};
  std::vector<std::pair<std::string, Json>> events;
  // The subscription comes last, so it is destroyed before the events vector its callback writes
  // to. Names starting with "ble:" are left out, which keeps the bridge's own traffic from mixing
  // with what the model sends.
  Subscription all = ble.table.listenAll([this](const std::string& e, const Json& p) {
    if (e.find("ble:") != 0) events.emplace_back(e, p);
  });

  Task<CommandResult> call(const char* name, Json args = Json::object()) {
    Task<CommandResult> t = ble.table.invoke(name, std::move(args));
    t.start();
    return t;
  }
  // For commands that must finish without the clock moving; one that has to wait fails the
  // expectation.
  CommandResult callNow(const char* name, Json args = Json::object()) {
    Task<CommandResult> t = call(name, std::move(args));
    EXPECT_TRUE(t.done()) << name;
    return t.result();
  }
  // Lets the clock run until the task is done (at most a minute of virtual time).
  CommandResult finish(Task<CommandResult>& t) {
    const std::int64_t until = clock.nowMs() + 60'000;
    // Jumps from one deadline to the next. It stops when nothing is scheduled or the next deadline
    // is past the limit, so a stuck task fails the check below instead of looping forever.
    while (!t.done() && clock.nextDeadline() >= 0 && clock.nextDeadline() <= until)
      clock.advanceTo(clock.nextDeadline());
    EXPECT_TRUE(t.done());
    return t.result();
  }
  std::vector<Json> payloadsOf(const std::string& event) const {
    std::vector<Json> out;
    for (const auto& [e, p] : events)
      if (e == event) out.push_back(p);
    return out;
  }
  void runUntilScanning() {
    while (!ble.scanning && clock.nextDeadline() >= 0) clock.advanceTo(clock.nextDeadline());
    ASSERT_TRUE(ble.scanning);
  }
};

const std::string RIG = "0A:1B:2C:3D:4E:5F";

TEST(AppModel, PickingTheRigInTheChooserConnectsAndEveryPatchReachesThePage) {
  Fixture f;
  Task<CommandResult> connect = f.call(CMD_RIG_CONNECT, {{"deviceType", "switch2"}});
  f.runUntilScanning();
  ASSERT_FALSE(f.payloadsOf(EVENT_CHOOSER_STATE).empty());
  EXPECT_EQ(
      f.payloadsOf(EVENT_CHOOSER_STATE).back(),
      (Json{{"open", true}, {"status", "Scanning for Switch..."}, {"devices", Json::array()}}));
  EXPECT_EQ(f.payloadsOf(EVENT_CONNECT_STATE).front(),
            (Json{{"connecting", true}, {"error", nullptr}}));

  f.ble.advertise(RIG, "Trovik", -50,
                  {std::string(rig::gattLayout(rig::DeviceType::Switch2).advertisedService)});
  const Json listed = f.payloadsOf(EVENT_CHOOSER_STATE).back();
  EXPECT_EQ(listed["status"], "Pick your rig");
  EXPECT_EQ(listed["devices"],
            Json::array({{{"deviceId", RIG}, {"name", "Trovik"}, {"signal", "Strong"}}}));
  // The state a page can ask for must equal the last event, so a page that loads late sees the
  // same chooser.
  EXPECT_EQ(f.callNow(CMD_UI_GET_STATE)->at("chooser"), listed);

  // The pick only answers the chooser. The connect task started above is still open and is run to
  // its end next.
  ASSERT_TRUE(f.callNow(CMD_CHOOSER_PICK, {{"deviceId", RIG}}).ok());
  CommandResult linked = f.finish(connect);
  ASSERT_TRUE(linked.ok());
  EXPECT_EQ(*linked, Json(true));
  EXPECT_FALSE(f.payloadsOf(EVENT_CHOOSER_STATE).back()["open"].get<bool>());
  EXPECT_EQ(f.payloadsOf(EVENT_CONNECT_STATE).back(),
            (Json{{"connecting", false}, {"error", nullptr}}));

  // The page's copy, rebuilt from the record it had at load plus every patch, is the record.
  Json copy = Json::object();
  for (const Json& patch : f.payloadsOf(EVENT_RIG_PATCH)) copy.update(patch);
  const Json record = *f.callNow(CMD_RIG_GET_STATE);
  // The loop below compares only members that some patch contained, so an empty copy would pass
  // it. This line makes sure that patches did arrive.
  EXPECT_EQ(copy["connected"], true);
  for (const auto& [member, value] : copy.items()) EXPECT_EQ(record[member], value) << member;
}

TEST(AppModel, CancellingTheChooserShowsTheConnectFailureForSevenSeconds) {
  Fixture f;
  Task<CommandResult> connect = f.call(CMD_RIG_CONNECT, {{"deviceType", "switchgo"}});
  f.runUntilScanning();
  ASSERT_TRUE(f.callNow(CMD_CHOOSER_CANCEL).ok());
  CommandResult result = f.finish(connect);
  ASSERT_TRUE(result.ok());
  // Cancelling is not a command error: the command succeeds with the value false, and the failure
  // text travels in the connect state.
  EXPECT_EQ(*result, Json(false));
  EXPECT_FALSE(f.ble.scanning);
  const Json failed{{"connecting", false}, {"error", ConnectFlow::FAILED}};
  EXPECT_EQ(f.callNow(CMD_UI_GET_STATE)->at("connect"), failed);
  f.clock.advance(ConnectFlow::ERROR_SHOWN_FOR);
  EXPECT_EQ(f.payloadsOf(EVENT_CONNECT_STATE).back(),
            (Json{{"connecting", false}, {"error", nullptr}}));
}

TEST(AppModel, ConnectRefusesAnUnknownModelBeforeTouchingTheRadio) {
  Fixture f;
  // The three cases are an unknown name, a missing key and a value of the wrong type, each with
  // its own text.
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
  // The bridge records no call at all, so the argument is checked before any Bluetooth work
  // starts.
  EXPECT_TRUE(f.ble.calls.empty());
}

}  // namespace
}  // namespace trovik::app
