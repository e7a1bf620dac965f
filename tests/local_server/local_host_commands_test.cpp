/*
 * Drives the local control server through its command table and calls its HTTP handler directly,
 * so no socket is involved. Every command runs to completion on a virtual clock. The emit callback
 * plays the receiving side: it records the payload and at once returns the command's arguments as
 * its result, so a POST to /command answers with what it was sent.
 */
#include "host/local_server/local_host_commands.h"

#include <gtest/gtest.h>

#include "core/virtual_clock.h"
#include "tests/support/recording_logger.h"
#include "tests/support/run_task.h"

namespace trovik::local {
namespace {

using namespace std::chrono_literals;

class LocalHostCommands : public ::testing::Test {
 protected:
  LocalHostCommands() { registerLocalCommands(table, server); }

  CommandResult call(const std::string& name, Json args) {
    return testing::runToCompletion(clock, table.invoke(name, std::move(args)));
  }

  VirtualClock clock;
  testing::RecordingLogger log;
  std::int64_t now = 0;
  std::vector<Json> emitted;
  // The callback refers to the server inside the server's own initializer, so it must not run
  // before construction has ended. A wait of 0ms leaves no time for a later answer, which is why
  // the callback reports the result before it returns.
  LocalControlServer server{ServerOptions{.commandWait = 0ms},
                            [this](const std::string&, const Json& p) {
                              emitted.push_back(p);
                              server.commandResult(p["id"].get<std::string>(), p["args"]);
                            },
                            log, [this] { return now; }};
  CommandTable table;
};

TEST_F(LocalHostCommands, DriveTheServerWithoutASocket) {
  ASSERT_TRUE(call("local_configure", {{"token", "ltv_x"}}).ok());
  ASSERT_TRUE(
      call("local_publish_state", {{"enabled", true}, {"state", {{"a", 1}}}, {"updatedAt", "t"}})
          .ok());
  EXPECT_EQ(server.handle("GET", "/state", "").json().at("state"), Json({{"a", 1}}));
  HttpAnswer a = server.handle("POST", "/command", R"({"token":"ltv_x","action":"go","args":5})");
  EXPECT_EQ(a.status, 200u);
  EXPECT_EQ(a.json(), Json(5));
  CommandResult count = call("local_call_count", Json::object());
  ASSERT_TRUE(count.ok());
  // The GET and the POST above are the two counted calls; the configure and publish commands add
  // nothing.
  EXPECT_EQ(*count, Json(2));
  // Not started: neither listening nor kept off the port.
  EXPECT_EQ(*call("local_server_status", Json::object()),
            Json({{"listening", false}, {"portInUse", false}}));
  // A result for an id nobody waits on is accepted and dropped.
  EXPECT_TRUE(call("local_command_result", {{"id", "c99"}, {"result", nullptr}}).ok());
}

TEST_F(LocalHostCommands, MistypedArgumentsFailBeforeTheServerIsTouched) {
  struct Row {
    const char* name;
    Json args;
  };
  const Row rows[] = {
      {"local_configure", Json::object()},
      {"local_configure", {{"token", 1}}},
      {"local_publish_state", {{"enabled", "yes"}, {"state", nullptr}, {"updatedAt", "t"}}},
      {"local_publish_state", {{"enabled", true}, {"updatedAt", "t"}}},
      {"local_command_result", {{"result", 1}}},
  };
  for (const Row& row : rows) {
    CommandResult r = call(row.name, row.args);
    EXPECT_FALSE(r.ok()) << row.name << " " << row.args.dump();
  }
  // Still false, so a publish with a valid enabled flag but no state was refused as a whole.
  EXPECT_EQ(server.handle("GET", "/state", "").json().at("remote_enabled"), false);
  EXPECT_EQ(server.handle("POST", "/command", R"({"token":""})").status, 401u);
}

}  // namespace
}  // namespace trovik::local
