/*
 * Covers the hub's local half, its command notices and the two rules that decide when remote state
 * goes out. The host's local commands are replaced by recorders, and commands for the rig are sent
 * in as events on the same table, so a test sees both ends of the hub. An event leads to a rig
 * call, an answer carrying the same id, and on success a notice and a publication at once. Time
 * moves only by the virtual clock, which makes timer limits exact to the millisecond.
 */
#include "automation/automation_hub.h"

#include <gtest/gtest.h>

#include "automation/local_api_commands.h"
#include "core/command_table.h"
#include "core/virtual_clock.h"
#include "tests/automation/fake_rig_actions.h"
#include "tests/support/fixed_random.h"
#include "tests/support/memory_preference_store.h"
#include "tests/support/recording_logger.h"

using namespace std::chrono_literals;

namespace trovik::automation {
namespace {

// The host's local_* commands as fakes that record what the hub sends.
class HubTest : public ::testing::Test {
 protected:
  HubTest() {
    table.add(local_api::CMD_CONFIGURE, local_api::configureArgs(),
              [this](Json args) -> Task<CommandResult> {
                // One entry for each configuring of the local API, so the size counts the starts.
                configured.push_back(args["token"].get<std::string>());
                co_return Json(nullptr);
              });
    table.add(local_api::CMD_PUBLISH_STATE, local_api::publishStateArgs(),
              [this](Json args) -> Task<CommandResult> {
                publications.push_back(args);
                co_return Json(nullptr);
              });
    table.add(local_api::CMD_COMMAND_RESULT, local_api::commandResultArgs(),
              [this](Json args) -> Task<CommandResult> {
                results.push_back(args);
                co_return Json(nullptr);
              });
    hub.setNoticeListener(
        [this](const std::optional<std::string>& n) { notices.push_back(n.value_or("<none>")); });
  }

  void sendCommand(const std::string& id, const std::string& action, Json args) {
    Json payload = Json::object();
    payload["id"] = id;
    payload["action"] = action;
    payload["args"] = std::move(args);
    table.emit(local_api::EVENT_COMMAND, payload);
  }

  VirtualClock clock;
  CommandTable table;
  testing::MemoryPreferenceStore prefs;
  testing::FixedRandom random;
  testing::RecordingLogger log;
  AutomationFlags flags{prefs};
  testing::FakeCommandContext context;
  std::vector<std::string> configured;
  std::vector<Json> publications;
  std::vector<Json> results;
  std::vector<std::string> notices;
  // Last: it publishes "enabled false" into the fakes above when it goes.
  AutomationHub hub{clock, table, prefs, random, log, flags, context};
};

TEST_F(HubTest, LocalApiNeedsBothItsFlagAndCommunity) {
  flags.writeLocalEnabled(true);
  hub.start();
  EXPECT_FALSE(hub.localActive()) << "community off: nothing starts";
  EXPECT_TRUE(configured.empty());

  hub.setCommunityOn(true);
  EXPECT_TRUE(hub.localActive());
  EXPECT_EQ(configured.size(), 1u);
  EXPECT_EQ(prefs.values.at("switch2_local_enabled"), "1") << "the flag is left as it was";

  // The remote flag was not on before, so writing false changes nothing that runs. Restarting here
  // would configure the local API a second time.
  flags.writeRemoteEnabled(false);  // an announcement that changes no active value
  EXPECT_EQ(configured.size(), 1u) << "no restart";

  const std::size_t before = publications.size();
  hub.setCommunityOn(false);
  EXPECT_FALSE(hub.localActive());
  // Exactly one publication marks the end, with the state emptied.
  ASSERT_EQ(publications.size(), before + 1);
  EXPECT_EQ(publications.back()["enabled"], false);
  EXPECT_EQ(publications.back()["state"], Json::object());
}

TEST_F(HubTest, PublishesLocallyAtOnceAndEvery250ms) {
  prefs.values["switch2_local_enabled"] = "1";
  hub.setCommunityOn(true);
  hub.start();
  ASSERT_EQ(publications.size(), 1u);
  EXPECT_EQ(publications[0]["enabled"], true);
  EXPECT_EQ(publications[0]["state"]["connected"], true);
  EXPECT_EQ(publications[0]["updatedAt"], "2026-01-01T00:00:00.000Z");
  clock.advance(249ms);
  EXPECT_EQ(publications.size(), 1u);
  clock.advance(1ms);
  EXPECT_EQ(publications.size(), 2u);
  // Four more periods of 250 ms: 2 + 4 = 6.
  clock.advance(1000ms);
  EXPECT_EQ(publications.size(), 6u);

  flags.writeLocalEnabled(false);
  EXPECT_EQ(publications.back()["enabled"], false);
  const std::size_t after = publications.size();
  clock.advance(1s);
  EXPECT_EQ(publications.size(), after) << "the 250 ms timer stopped";
}

TEST_F(HubTest, CommandAnswersRaiseTheNoticeForFourSecondsAndPublishAtOnce) {
  prefs.values["switch2_local_enabled"] = "1";
  hub.setCommunityOn(true);
  hub.start();
  // Between the publications at 0 and 250 ms, so an extra one can only come from the command.
  clock.advance(100ms);
  const std::size_t before = publications.size();
  sendCommand("c1", "set_profile", Json{{"profile", 2}});
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0]["id"], "c1");
  EXPECT_EQ(results[0]["result"]["ok"], true);
  EXPECT_EQ(results[0]["result"]["result"]["profile"], 1);
  EXPECT_EQ(context.rig.calls, (std::vector<std::string>{"setProfile(2)"}));
  EXPECT_EQ(hub.notice(), "Local switched to profile 2");
  EXPECT_EQ(publications.size(), before + 1) << "published right after the command";

  clock.advance(2s);
  // Null arguments are accepted for an action that needs none. Sent at 2.1 s, it moves the end of
  // the notice from 4.1 s to 6.1 s.
  sendCommand("c2", "start", nullptr);  // a second command restarts the 4 s
  EXPECT_EQ(hub.notice(), "Local started a session");
  clock.advance(3999ms);
  EXPECT_TRUE(hub.notice().has_value());
  clock.advance(1ms);
  EXPECT_FALSE(hub.notice().has_value());
  EXPECT_EQ(notices, (std::vector<std::string>{"Local switched to profile 2",
                                               "Local started a session", "<none>"}));
}

TEST_F(HubTest, RefusalsAndBugsBecomeAnswersWithoutANotice) {
  prefs.values["switch2_local_enabled"] = "1";
  hub.setCommunityOn(true);
  hub.start();
  context.rigState.connected = false;
  sendCommand("c1", "start", Json::object());
  // A refusal answers with its own text, which tells the sender what to change.
  EXPECT_EQ(results.back()["result"], Json({{"ok", false}, {"error", "No rig connected."}}));
  EXPECT_FALSE(hub.notice().has_value());
}

TEST_F(HubTest, AFailureThatIsNotARefusalAnswersTheAppErrorAndIsLogged) {
  prefs.values["switch2_local_enabled"] = "1";
  hub.setCommunityOn(true);
  hub.start();
  // Makes the rig call itself throw. The sender gets a general text, while the exception's text
  // goes to the log.
  context.rig.throws = "write queue gone";
  sendCommand("c1", "start", Json::object());
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0]["id"], "c1");
  EXPECT_EQ(results[0]["result"],
            Json({{"ok", false}, {"error", "The app hit an error running that."}}));
  EXPECT_EQ(context.rig.calls, (std::vector<std::string>{"startHeat()"}));
  EXPECT_TRUE(log.contains("remote command failed: write queue gone"));
  EXPECT_FALSE(hub.notice().has_value());
}

// The key is what gets compared to find a change, so small temperature swings must give equal
// keys. Half the temperature is rounded and doubled: 401 gives 200.5, then 201, then 402, while
// 400.9 gives 200.45, then 200, then 400. A missing temperature counts as 0, and a null brightness
// stays null.
TEST(RemoteStateKey, RoundsTemperatureToEvenDegrees) {
  Json s{{"connected", true},
         {"heating", false},
         {"temperature", 401},
         {"target_temp", 480},
         {"profile", 2},
         {"mode", "steady"},
         {"light_mode", "Grape Ape"},
         {"brightness", nullptr},
         {"haptic", true},
         {"auto_off", 15},
         {"stealth", true}};
  EXPECT_EQ(remoteStateKey(s), R"([true,false,402,480,2,"steady","Grape Ape",null,true,15,true])");
  s["temperature"] = 400.9;
  EXPECT_EQ(remoteStateKey(s), R"([true,false,400,480,2,"steady","Grape Ape",null,true,15,true])");
  s.erase("temperature");
  EXPECT_EQ(remoteStateKey(s).substr(0, 14), "[true,false,0,");
}

TEST(RemotePublishGate, ForcedAlwaysOtherwiseOnChangeOrAfterTwentySeconds) {
  RemotePublishGate gate;
  // Nothing has gone out yet, so the first state is due even at time 0.
  EXPECT_TRUE(gate.due("a", 0, false));
  EXPECT_FALSE(gate.due("a", 19999, false));
  // A forced publication also restarts the 20 s. Counted from 19999, 39998 is 1 ms short and 39999
  // is due.
  EXPECT_TRUE(gate.due("a", 19999, true));
  // A refused call must leave the stored time alone, or the next one, 1 ms later, would not be
  // due.
  EXPECT_FALSE(gate.due("a", 39998, false));
  EXPECT_TRUE(gate.due("a", 39999, false));
  // Just 1 ms after the last publication, but another key doesn't wait.
  EXPECT_TRUE(gate.due("b", 40000, false));
}

}  // namespace
}  // namespace trovik::automation
