/*
 * Drives the remote pane's model through its command table and checks the JSON it shows, using a
 * virtual clock, a fake backend and in-memory preferences. A test sets the inputs (preferences,
 * keys, commands, server status), invokes a command, then reads the state or counts what was asked
 * of the backend and the local API. Time is under the test's control, so intervals are checked to
 * the millisecond. The fake lists are read when a query arrives, so a change to them must come
 * before the command that reloads them.
 */
#include "app/social/remote_pane_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "app/page_contract.h"
#include "app/social/remote_pane_commands.h"
#include "automation/local_api_commands.h"
#include "core/civil_time.h"
#include "core/command_table.h"
#include "core/virtual_clock.h"
#include "tests/community/fake_backend.h"
#include "tests/support/fixed_random.h"
#include "tests/support/memory_preference_store.h"
#include "tests/support/recording_logger.h"
#include "tests/support/run_task.h"

using namespace std::chrono_literals;

namespace trovik::app {
namespace {

using community::TableQuery;
using testing::FakeBackend;

// Builds one row of the key list. A null lastUsed stands for a key never used, and text that is no
// time can be passed to see how the pane copes.
Json key(const std::string& id, Json lastUsed, const std::string& scope = "settings") {
  Json k = Json::object();
  k["id"] = id;
  k["name"] = "Key " + id;
  k["key_hint"] = "ab" + id;
  k["scope"] = scope;
  k["created_at"] = "2025-12-01T00:00:00Z";
  k["last_used_at"] = std::move(lastUsed);
  k["revoked_at"] = nullptr;
  return k;
}

// The model is the last member, so what it is built from exists before it and outlives it. The
// constructor body runs once the members exist, which lets it register the pane's commands with
// the model.
class RemotePaneTest : public ::testing::Test {
 protected:
  RemotePaneTest() {
    backend.user = community::AuthUser{"u-1", ""};
    // Tables not named here answer null. A test that needs a failing backend replaces this whole
    // handler, and the usage answer of 42 goes with it.
    backend.onQuery = [this](const TableQuery& q) -> FakeBackend::R<Json> {
      if (q.table == "remote_api_keys") return keys;
      if (q.table == "remote_commands") return commands;
      if (q.table == "remote_usage") return Json({{"calls", 42}});
      return Json();
    };
    // Counting the asks lets a test tell a fresh count from a number still on show, since the
    // answer stays 1234.
    table.add(local_api::CMD_CALL_COUNT, {}, [this](Json) -> Task<CommandResult> {
      ++localAsks;
      co_return Json(std::uint64_t{1234});
    });
    table.add(local_api::CMD_SERVER_STATUS, {}, [this](Json) -> Task<CommandResult> {
      // An empty serverStatus makes the command itself fail, which is a different case from an
      // answer that arrives but cannot be read.
      if (!serverStatus) co_return fail("Not available");
      co_return *serverStatus;
    });
    registerRemotePaneCommands(table, model);
    announcements = flags.onChanged([this] { ++announced; });
  }

  // Runs the command's task to its end on the virtual clock. A test that must act while a command
  // is still waiting starts the task itself instead.
  CommandResult call(const char* name, Json args = Json::object()) {
    return testing::runToCompletion(clock, table.invoke(name, std::move(args)));
  }
  Json state() const { return model.toJson(); }
  std::size_t usageAsks() const { return backend.queriesOf("remote_usage").size(); }
  // Takes an age rather than a time, so the expected texts hold wherever the clock starts:
  // iso(300000) is shown as 5m ago.
  std::string iso(std::int64_t agoMs) const { return isoUtc(clock.nowMs() - agoMs); }

  VirtualClock clock;
  CommandTable table;
  testing::MemoryPreferenceStore prefs;
  testing::FixedRandom random;
  testing::RecordingLogger log;
  automation::AutomationFlags flags{prefs};
  FakeBackend backend;
  automation::RemoteService service{backend, clock, random, log};
  Json keys = Json::array();
  Json commands = Json::array();
  int localAsks = 0;
  std::optional<Json> serverStatus = Json{{"listening", true}, {"portInUse", false}};
  int announced = 0;
  Subscription announcements;
  RemotePaneModel model{{clock, table, prefs, random, flags, service}};
};

TEST_F(RemotePaneTest, TakingBackTheAcknowledgementTurnsBothSwitchesOffAndAnnounces) {
  // Written straight to the store, so the notices counted below come from the command and not from
  // this set-up.
  prefs.values[REMOTE_ACK_KEY] = "1";
  prefs.values["switch2_remote_enabled"] = "1";
  prefs.values["switch2_local_enabled"] = "1";
  ASSERT_TRUE(call(CMD_REMOTE_SET_ACK, {{"on", false}}).ok());
  EXPECT_EQ(prefs.values.at(REMOTE_ACK_KEY), "0");
  EXPECT_EQ(prefs.values.at("switch2_remote_enabled"), "0");
  EXPECT_EQ(prefs.values.at("switch2_local_enabled"), "0");
  // One notice for each switch turned off; the change of the acknowledgement itself adds none.
  EXPECT_EQ(announced, 2);
  EXPECT_EQ(state()["cloud"], false);
  EXPECT_EQ(state()["local"], false);

  // Without the acknowledgement the switches do not turn on.
  ASSERT_TRUE(call(CMD_REMOTE_SET_CLOUD, {{"on", true}}).ok());
  ASSERT_TRUE(call(CMD_REMOTE_SET_LOCAL, {{"on", true}}).ok());
  // Both calls above still answer ok: a switch refused for want of the acknowledgement shows in
  // the stored value, not in the result.
  EXPECT_EQ(prefs.values.at("switch2_remote_enabled"), "0");
  ASSERT_TRUE(call(CMD_REMOTE_SET_ACK, {{"on", true}}).ok());
  ASSERT_TRUE(call(CMD_REMOTE_SET_CLOUD, {{"on", true}}).ok());
  EXPECT_EQ(prefs.values.at("switch2_remote_enabled"), "1");
  EXPECT_EQ(state()["cloud"], true);
}

TEST_F(RemotePaneTest, CountersRunWhileOpenAndRestartWhenTheirSwitchChanges) {
  prefs.values[REMOTE_ACK_KEY] = "1";
  const Json opened = *call(CMD_REMOTE_PANE_OPEN);
  EXPECT_EQ(opened["cloudCalls"], 42);
  EXPECT_EQ(opened["localCalls"], 1234);
  EXPECT_EQ(usageAsks(), 1u);
  EXPECT_EQ(localAsks, 1);
  // The local count runs every 3 s and the cloud count every 15 s, both from the opening. 2999 + 1
  // ms reaches the first local tick, and 11999 + 1 ms more makes 15000, the first cloud tick.
  clock.advance(2999ms);
  EXPECT_EQ(localAsks, 1);
  clock.advance(1ms);
  EXPECT_EQ(localAsks, 2);
  clock.advance(11999ms);
  EXPECT_EQ(usageAsks(), 1u);
  clock.advance(1ms);
  EXPECT_EQ(usageAsks(), 2u) << "15 s";

  // The switch changes 20 s after the opening. The count runs at once and its period starts over,
  // so the next one is due at 35 s; on the old period it would come at 30 s and break the 14999 ms
  // check.
  clock.advance(5s);
  model.setCloud(true);  // counted at once, then 15 s from now
  EXPECT_EQ(usageAsks(), 3u);
  clock.advance(14999ms);
  EXPECT_EQ(usageAsks(), 3u);
  clock.advance(1ms);
  EXPECT_EQ(usageAsks(), 4u);

  // The local count has kept ticking through the steps above, so the test compares with its
  // present value instead of a fixed number.
  const int local = localAsks;
  model.setLocal(true);
  EXPECT_EQ(localAsks, local + 1);

  ASSERT_TRUE(call(CMD_REMOTE_PANE_CLOSE).ok());
  // Taken after closing: the following minute, long enough for 4 cloud and 20 local counts, must
  // add nothing.
  const std::size_t usage = usageAsks();
  const int asks = localAsks;
  clock.advance(60s);
  EXPECT_EQ(usageAsks(), usage);
  EXPECT_EQ(localAsks, asks);
}

// Another program on 127.0.0.1:8787 keeps the local API off: the pane says so beside the
// switch while it lasts, asked with every count; answers it cannot read change nothing.
TEST_F(RemotePaneTest, SaysSoWhileAnotherProgramHoldsTheLocalPort) {
  const Json taken = LOCAL_PORT_TAKEN;
  EXPECT_EQ(std::string(LOCAL_PORT_TAKEN),
            "Another program is using 127.0.0.1:8787; the local API is off until it is free.");
  // Set before opening, because the opening already asks for the server status.
  serverStatus = Json{{"listening", false}, {"portInUse", true}};
  EXPECT_EQ((*call(CMD_REMOTE_PANE_OPEN))["localProblem"], taken);
  struct Row {
    std::optional<Json> status;
    Json shown;
  };
  // The order matters, as each row starts from what the last one left. The three answers that tell
  // nothing follow a taken port, so the message staying proves they are ignored and not read as a
  // free port. The last row shows that a readable answer clears it even though the server is not
  // listening.
  const Row rows[] = {
      {Json{{"listening", true}, {"portInUse", false}}, nullptr},
      {Json{{"listening", false}, {"portInUse", true}}, taken},
      {std::nullopt, taken},                                        // the command failed
      {Json{{"portInUse", "no"}}, taken},                           // unreadable
      {Json::array({false}), taken},                                // unreadable
      {Json{{"listening", false}, {"portInUse", false}}, nullptr},  // still trying to bind
  };
  for (const Row& row : rows) {
    serverStatus = row.status;
    // One local period, so one count, and the status ask that goes with it, falls between two
    // rows.
    clock.advance(3s);
    EXPECT_EQ(state()["localProblem"], row.shown) << (row.status ? row.status->dump() : "fail");
  }
}

TEST_F(RemotePaneTest, KeysAndCommandsAreShownAsThePaneWritesThem) {
  // Three kinds of last use: a readable time becomes an age, text that is no time falls back to
  // "used recently", and null means never used.
  keys =
      Json::array({key("1", iso(5 * 60000)), key("2", "yesterday-ish"), key("3", nullptr, "fire")});
  Json done = Json::object();
  done["id"] = "c1";
  // A command can outlast the key that sent it; the null name is then shown as "Deleted key".
  done["key_name"] = nullptr;
  done["action"] = "set_profile";
  done["args"] = Json({{"profile", 2}});
  done["status"] = "done";
  done["error"] = nullptr;
  done["created_at"] = iso(3 * 3600000);
  Json refused = done;
  refused["id"] = "c2";
  refused["key_name"] = "Home";
  refused["action"] = "start";
  refused["args"] = nullptr;
  refused["status"] = "failed";
  refused["error"] = "No rig connected.";
  // An unreadable time leaves the age null and keeps the row.
  refused["created_at"] = "not a time";
  commands = Json::array({done, refused});
  (void)call(CMD_REMOTE_PANE_OPEN);
  const Json s = state();
  ASSERT_EQ(s["keys"].size(), 3u);
  EXPECT_EQ(s["keys"][0], Json({{"id", "1"},
                                {"name", "Key 1"},
                                {"scope", "settings"},
                                {"scopeLabel", "Settings"},
                                {"hint", "ab1"},
                                {"usage", "used 5m ago"}}));
  EXPECT_EQ(s["keys"][1]["usage"], "used recently");
  EXPECT_EQ(s["keys"][2]["usage"], "never used");
  EXPECT_EQ(s["keys"][2]["scopeLabel"], "Settings + Fire");
  ASSERT_EQ(s["activity"].size(), 2u);
  EXPECT_EQ(s["activity"][0], Json({{"id", "c1"},
                                    {"source", "Deleted key"},
                                    {"description", "switched to profile 2"},
                                    {"age", "3h ago"},
                                    {"status", "done"},
                                    {"statusLabel", "Done"},
                                    {"error", nullptr}}));
  EXPECT_EQ(s["activity"][1]["source"], "Home");
  EXPECT_EQ(s["activity"][1]["description"], "started a session");
  EXPECT_EQ(s["activity"][1]["age"], Json());
  EXPECT_EQ(s["activity"][1]["statusLabel"], "Refused");
  EXPECT_EQ(s["activity"][1]["error"], "No rig connected.");
  EXPECT_EQ(s["apiBase"], "https://backend.test/functions/v1/rig-api");
  EXPECT_EQ(s["loading"], false);
  EXPECT_EQ(s["limit"], 500);
}

TEST_F(RemotePaneTest, StatusLabels) {
  const std::pair<const char*, const char*> cases[] = {
      {"pending", "Waiting"}, {"running", "Running"}, {"done", "Done"},
      {"failed", "Refused"},  {"expired", "Missed"},  {"queued", "Waiting"}};
  for (const auto& [status, label] : cases) {
    // The row has no arguments, error or time, so the pane must cope without them. The refresh
    // also works although the pane was never opened.
    commands = Json::array(
        {Json({{"id", "c"}, {"key_name", "k"}, {"action", "stop"}, {"status", status}})});
    (void)call(CMD_REMOTE_REFRESH);
    EXPECT_EQ(state()["activity"][0]["statusLabel"], label) << status;
  }
}

TEST_F(RemotePaneTest, MakingAKeyKeepsItFreshUnderItsTrimmedName) {
  prefs.values[REMOTE_ACK_KEY] = "1";
  backend.onRpc["remote_create_key"] = [](const Json&) -> FakeBackend::R<Json> {
    return Json("k-9");
  };
  (void)call(CMD_REMOTE_PANE_OPEN);
  // Counted after opening, since the opening loads the lists too.
  const std::size_t loads = backend.queriesOf("remote_api_keys").size();
  EXPECT_EQ(*call(CMD_REMOTE_CREATE_KEY, {{"name", " Home "}, {"scope", "settings"}}), Json(true));
  EXPECT_EQ(backend.rpcsOf("remote_create_key").at(0)["p_name"], "Home");
  const Json fresh = state()["fresh"];
  EXPECT_EQ(fresh["name"], "Home");
  // The backend is sent the tail of the key, from character 32 on. On a key shorter than 32
  // characters substr would throw.
  EXPECT_EQ(fresh["key"].get<std::string>().substr(32),
            backend.rpcsOf("remote_create_key").at(0)["p_hint"])
      << "the hint is the end of the key shown";
  EXPECT_EQ(backend.queriesOf("remote_api_keys").size(), loads + 1) << "lists reloaded";
  ASSERT_TRUE(call(CMD_REMOTE_FORGET_FRESH_KEY).ok());
  EXPECT_EQ(state()["fresh"], Json());

  // Three spaces trim to an empty name, which is answered with false; the request count stays at
  // the 1 made for "Home".
  EXPECT_EQ(*call(CMD_REMOTE_CREATE_KEY, {{"name", "   "}, {"scope", "settings"}}), Json(false));
  EXPECT_EQ(backend.rpcsOf("remote_create_key").size(), 1u) << "a blank name is not sent";
}

// Regression: the plain key stayed in the pane after it closed and after sign-out, for the
// next person who opened "Advanced" to see.
TEST_F(RemotePaneTest, TheFreshKeyGoesWhenThePaneClosesOrTheUserChanges) {
  prefs.values[REMOTE_ACK_KEY] = "1";
  backend.onRpc["remote_create_key"] = [](const Json&) -> FakeBackend::R<Json> {
    return Json("k-9");
  };
  const Json make = {{"name", "Home"}, {"scope", "read"}};
  (void)call(CMD_REMOTE_PANE_OPEN);
  ASSERT_EQ(*call(CMD_REMOTE_CREATE_KEY, make), Json(true));
  // Without this check, a key that was never set would also pass the one after closing.
  ASSERT_NE(state()["fresh"], Json());
  (void)call(CMD_REMOTE_PANE_CLOSE);
  EXPECT_EQ(state()["fresh"], Json()) << "closed";

  (void)call(CMD_REMOTE_PANE_OPEN);
  ASSERT_EQ(*call(CMD_REMOTE_CREATE_KEY, make), Json(true));
  ASSERT_NE(state()["fresh"], Json());
  backend.setUser(std::nullopt);
  EXPECT_EQ(state()["fresh"], Json()) << "signed out";
  EXPECT_EQ(state()["keys"], Json::array());
}

// Regression: a key made just before the pane closed or the user signed out was set when its
// answer came, and showed in plain text the next time "Advanced" opened.
TEST_F(RemotePaneTest, AKeyAnsweredAfterThePaneClosedOrTheUserChangedIsNotShown) {
  prefs.values[REMOTE_ACK_KEY] = "1";
  backend.onRpc["remote_create_key"] = [](const Json&) -> FakeBackend::R<Json> {
    return Json("k-9");
  };
  // The create request now waits in the backend until it is released, so the test can leave the
  // pane while the answer is outstanding. It stays held for both cases.
  backend.held.insert("remote_create_key");
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"the pane closed", [this] { (void)call(CMD_REMOTE_PANE_CLOSE); }},
      {"the user signed out", [this] { backend.setUser(std::nullopt); }},
  };
  for (const auto& [what, leave] : cases) {
    // Signs in afresh so that both cases start alike, whatever the one before did.
    backend.setUser(community::AuthUser{"u-1", ""});
    (void)call(CMD_REMOTE_PANE_OPEN);
    Task<CommandResult> make =
        table.invoke(CMD_REMOTE_CREATE_KEY, {{"name", "Home"}, {"scope", "fire"}});
    make.start();
    ASSERT_FALSE(make.done()) << what;
    leave();
    (void)call(CMD_REMOTE_PANE_OPEN);
    // The pane is open again when the answer comes. Checking just that it is open would let the
    // old key through, so the model has to notice that it was closed, or the user changed, in
    // between.
    ASSERT_TRUE(backend.releaseOne());
    while (!make.done() && clock.nextDeadline() >= 0) clock.advanceTo(clock.nextDeadline());
    // The loop above ends when no timer is left, so a task that never finishes fails here instead
    // of hanging the test.
    ASSERT_TRUE(make.done()) << what;
    EXPECT_EQ(*make.result(), Json(false)) << what;
    EXPECT_EQ(state()["fresh"], Json()) << what;
    EXPECT_EQ(state()["busy"], Json(false)) << what;
    (void)call(CMD_REMOTE_PANE_CLOSE);
  }
}

TEST_F(RemotePaneTest, TenKeysAreTheLimitUntilOneIsDeleted) {
  prefs.values[REMOTE_ACK_KEY] = "1";
  // Ids 0 to 9 fill the limit, which is judged from the loaded list: the eleventh key is refused
  // with no request sent.
  for (int i = 0; i < 10; ++i) keys.push_back(key(std::to_string(i), nullptr));
  (void)call(CMD_REMOTE_PANE_OPEN);
  EXPECT_EQ(*call(CMD_REMOTE_CREATE_KEY, {{"name", "Eleventh"}, {"scope", "read"}}), Json(false));
  EXPECT_TRUE(backend.rpcsOf("remote_create_key").empty());

  // The fake does not drop the row by itself. It has to go before the command, because revoking
  // reloads the list: 10 rows become 9, and a new key is allowed again.
  keys.erase(keys.size() - 1);
  ASSERT_TRUE(call(CMD_REMOTE_REVOKE_KEY, {{"id", "9"}}).ok());
  EXPECT_EQ(backend.rpcsOf("remote_revoke_key").at(0), Json({{"p_id", "9"}}));
  EXPECT_EQ(state()["keys"].size(), 9u);
  EXPECT_EQ(*call(CMD_REMOTE_CREATE_KEY, {{"name", "Tenth"}, {"scope", "read"}}), Json(true));
}

TEST_F(RemotePaneTest, FailuresGoToTheErrorLineAndTheListsStay) {
  prefs.values[REMOTE_ACK_KEY] = "1";
  keys = Json::array({key("1", nullptr)});
  (void)call(CMD_REMOTE_PANE_OPEN);
  backend.onRpc["remote_create_key"] = [](const Json&) -> FakeBackend::R<Json> {
    // The backend can refuse although the pane's own list has room, here with 1 key loaded. Its
    // message is shown with the code in brackets.
    return fail(FakeBackend::error("That's the limit of 10. Delete one to make another.", "P0001"));
  };
  EXPECT_EQ(*call(CMD_REMOTE_CREATE_KEY, {{"name", "Home"}, {"scope", "fire"}}), Json(false));
  EXPECT_EQ(state()["error"], "That's the limit of 10. Delete one to make another. (P0001)");
  EXPECT_EQ(state()["busy"], false);

  backend.onQuery = [](const TableQuery&) -> FakeBackend::R<Json> {
    return fail(FakeBackend::error("JWT expired", "PGRST303"));
  };
  (void)call(CMD_REMOTE_REFRESH);
  EXPECT_EQ(state()["error"], "JWT expired (PGRST303)");
  EXPECT_EQ(state()["keys"].size(), 1u);

  // Regression: a list element that is not an object ended the program when drawn.
  for (const char* table : {"remote_api_keys", "remote_commands"}) {
    // One bad element is enough for the error, even beside a good one. The name table is the
    // loop's here; call() still uses the fixture's command table.
    backend.onQuery = [table](const TableQuery& q) -> FakeBackend::R<Json> {
      if (q.table == table) return Json::array({key("2", nullptr), "x"});
      return q.table == "remote_api_keys" ? Json::array({key("1", nullptr)}) : Json::array();
    };
    (void)call(CMD_REMOTE_REFRESH);
    EXPECT_EQ(state()["error"], "The backend's answer could not be read.") << table;
    EXPECT_EQ(state()["keys"].size(), 1u) << table;
  }
}

TEST_F(RemotePaneTest, TheLocalTokenShowsOnlyWhileTheLocalSwitchIsOn) {
  EXPECT_EQ(state()["localToken"], Json());
  EXPECT_EQ(state()["localAddress"], "http://127.0.0.1:8787/state");
  prefs.values["local_api_token"] = "ltv_abc";
  // Written through the flags and not by the pane's command, so the acknowledgement is not needed
  // here. Nor does the pane have to be open for the token to appear.
  flags.writeLocalEnabled(true);
  EXPECT_EQ(state()["localToken"], "ltv_abc");
}

}  // namespace
}  // namespace trovik::app
