/*
 * Checks the local token and the bridge that carries HTTP commands to a handler, using a real
 * server on the loopback address. A posted command goes from a client thread to the server, which
 * emits an event; the fixture queues it, and the test thread passes it to the command table, where
 * the bridge runs the handler and answers through the same table. The bridge side runs on a
 * virtual clock, while the server's wait for an answer passes in real time. Publishing and call
 * counting are checked by calling the server directly.
 */
#include "automation/local_bridge.h"

#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>

#include "core/virtual_clock.h"
#include "host/local_server/local_control_server.h"
#include "host/local_server/local_host_commands.h"
#include "tests/support/fixed_random.h"
#include "tests/support/memory_preference_store.h"
#include "tests/support/recording_logger.h"
#include "tests/support/run_task.h"

namespace trovik::automation {
namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using namespace std::chrono_literals;

TEST(LocalToken, MadeOnceFromTheRandomSourceAndKept) {
  testing::MemoryPreferenceStore prefs;
  testing::FixedRandom random(55);  // 55, 56, 57 → the last two symbols and a wrap to 'A'
  const std::string token = getLocalToken(prefs, random);
  EXPECT_EQ(token.size(), 28u);
  EXPECT_EQ(token.substr(0, 7), "ltv_89A");
  EXPECT_EQ(prefs.values.at("local_api_token"), token);
  // The random source has moved on by now, so an equal token can only have come from the store.
  EXPECT_EQ(getLocalToken(prefs, random), token);

  prefs.values["local_api_token"] = "";
  EXPECT_NE(getLocalToken(prefs, random), token) << "an empty stored token is replaced";

  testing::MemoryPreferenceStore refusing;
  refusing.refuseWrites = true;
  EXPECT_EQ(getLocalToken(refusing, random).size(), 28u) << "a refusing store still gets a token";
}

// The host side for real: the loopback server and its four commands in a CommandTable. Events
// the server emits on request threads are queued and delivered on the test thread, as the host
// delivers them on its main thread.
class LocalBridgeTest : public ::testing::Test {
 protected:
  // Port 0 lets the system pick the port, so post() has a usable number only once the server
  // listens. A constructor cannot use ASSERT_TRUE, which returns from the function, so a failed
  // start is recorded and not fatal.
  LocalBridgeTest() {
    local::registerLocalCommands(table, server);
    server.start();
    EXPECT_TRUE(server.waitUntilListening(5s));
  }
  ~LocalBridgeTest() override { server.stop(); }

  void push(const std::string& event, const Json& payload) {
    std::lock_guard lock(m);
    queue.emplace_back(event, payload);
    cv.notify_all();
  }

  // Runs the "main loop" until the request finishes: delivers queued events and moves the
  // virtual clock so awaited host commands complete.
  std::pair<unsigned, Json> post(const Json& body) {
    // The blocking exchange needs its own thread: its answer depends on events the loop below
    // delivers, so doing both on one thread would leave the request waiting until it timed out.
    auto reply = std::async(std::launch::async, [this, body] {
      asio::io_context io;
      asio::ip::tcp::socket s(io);
      s.connect({asio::ip::make_address("127.0.0.1"), server.port()});
      http::request<http::string_body> req{http::verb::post, "/command", 11};
      // The server answers only requests that name it as their host, as every HTTP client does.
      req.set(http::field::host, "127.0.0.1:" + std::to_string(server.port()));
      req.body() = body.dump();
      req.prepare_payload();
      http::write(s, req);
      boost::beast::flat_buffer buf;
      http::response<http::string_body> res;
      http::read(s, buf, res);
      return std::make_pair(res.result_int(), Json::parse(res.body()));
    });
    while (reply.wait_for(0s) != std::future_status::ready) {
      std::unique_lock lock(m);
      // The 10 ms limit makes the loop look at the reply again even when no event arrives.
      cv.wait_for(lock, 10ms, [&] { return !queue.empty(); });
      // The queue is taken whole and the lock dropped before delivery, because push() locks the
      // same non-recursive mutex and must not block while handlers run.
      auto pending = std::exchange(queue, {});
      lock.unlock();
      for (auto& [event, payload] : pending) table.emit(event, payload);
      clock.runDue();
    }
    return reply.get();
  }

  VirtualClock clock;
  testing::RecordingLogger log;
  testing::MemoryPreferenceStore prefs;
  testing::FixedRandom random;
  std::mutex m;
  std::condition_variable cv;
  std::deque<std::pair<std::string, Json>> queue;
  // Declared after the mutex, condition variable, queue and log, so these outlive the server whose
  // callback uses them.
  local::LocalControlServer server{local::ServerOptions{.port = 0, .commandWait = 500ms},
                                   [this](const std::string& e, const Json& p) { push(e, p); },
                                   log};
  CommandTable table;
};

TEST_F(LocalBridgeTest, CarriesCommandsToTheHandlerAndAnswersBack) {
  std::vector<std::pair<std::string, Json>> ran;
  LocalBridge bridge(table, prefs, random, [&](std::string action, Json args) -> Task<Json> {
    ran.emplace_back(action, args);
    if (action == "explode") throw std::runtime_error("handler blew up");
    co_return Json{{"ok", true}, {"result", {{"did", action}}}};
  });
  bridge.start();
  const std::string token = prefs.values.at("local_api_token");

  auto [status, body] = post({{"token", token}, {"action", "start"}, {"args", nullptr}});
  EXPECT_EQ(status, 200u);
  EXPECT_EQ(body, Json({{"ok", true}, {"result", {{"did", "start"}}}}));
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_EQ(ran[0].second, Json::object()) << "null args reach the handler as {}";

  auto [status2, body2] = post({{"token", token}, {"action", "explode"}});
  // A failing handler still produces an answer, so the HTTP status stays 200 and the failure shows
  // only in the body.
  EXPECT_EQ(status2, 200u);
  EXPECT_EQ(body2, Json({{"ok", false}, {"error", "handler blew up"}}));

  bridge.stop();
  auto [status3, body3] = post({{"token", token}, {"action", "start"}});
  // With the bridge stopped nothing answers the event, so the request uses up its 500 ms
  // commandWait; ran stays at 2, from start and explode.
  EXPECT_EQ(status3, 504u);
  EXPECT_EQ(ran.size(), 2u);
  EXPECT_EQ(post({{"token", token}, {"action", "x"}}).first, 504u)
      << "the token stays with the server after the bridge stops";
}

TEST_F(LocalBridgeTest, PublishesTheSnapshotWithAnIsoTimeAndReadsTheCallCount) {
  testing::runToCompletion(clock, publishLocalState(table, clock, true, Json{{"connected", true}}));
  const Json state = server.handle("GET", "/state", "").json();
  EXPECT_EQ(state.at("online"), true);
  EXPECT_EQ(state.at("updated_at"), "2026-01-01T00:00:00.000Z");
  EXPECT_EQ(state.at("state"), Json({{"connected", true}}));

  testing::runToCompletion(clock, publishLocalState(table, clock, false, std::nullopt));
  EXPECT_EQ(server.handle("GET", "/state", "").json().at("remote_enabled"), false);
  // The two GET /state calls above are what is counted, so another handle() call before this line
  // would change the number.
  EXPECT_EQ(testing::runToCompletion(clock, readLocalCallCount(table)), 2u);

  CommandTable empty;  // outside the host: nothing answers
  EXPECT_EQ(testing::runToCompletion(clock, readLocalCallCount(empty)), 0u);
}

}  // namespace
}  // namespace trovik::automation
