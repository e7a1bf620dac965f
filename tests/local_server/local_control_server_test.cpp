/*
 * Runs a real LocalControlServer and talks to it over loopback sockets, checking statuses,
 * headers, bodies, call counts, event streams and timeouts. In the fixture the server hands
 * commands to onEvent, which records them and may answer through commandResult. The fixture's time
 * is the counter `now`: a test moves it forward and calls checkDeadlines so that expired waits are
 * acted on at a known millisecond. Ordinary requests go through Beast, while malformed, partial or
 * long-lived ones use raw sockets. The separate tests near the end build their own servers on the
 * real clock and change descriptor limits, ports or shutdown timing.
 */
#include "host/local_server/local_control_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstring>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include "tests/support/recording_logger.h"

namespace trovik::local {
namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using namespace std::chrono_literals;

// The parts of an HTTP answer that the tests compare, copied out so that they outlive the
// connection.
struct Reply {
  unsigned status = 0;
  std::string body;
  http::fields headers;
  // An empty body, as a 204 has, gives a null Json instead of a parse error.
  Json json() const { return body.empty() ? Json() : Json::parse(body); }
};

// The Host header a client of the server sends, as curl does.
std::string hostLine(std::uint16_t port) {
  // The port belongs in the name because the server refuses a Host without it. The line end is
  // included so that the result can be put between other header lines.
  return "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
}

// One request on a fresh connection, like curl.
Reply request(std::uint16_t port, http::verb method, const std::string& target,
              const std::string& body = "") {
  // Everything here blocks, and a failed connect, write or read throws, which the stop test at the
  // end relies on when its connection is cut.
  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  socket.connect({asio::ip::make_address("127.0.0.1"), port});
  // Beast writes the HTTP version as a number, so 11 means HTTP/1.1.
  http::request<http::string_body> req{method, target, 11};
  req.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  req.keep_alive(false);
  if (!body.empty()) {
    req.set(http::field::content_type, "application/json");
    req.body() = body;
  }
  // Sets Content-Length from the body, so it has to follow the body assignment. A POST gets the
  // header even when its body is empty.
  req.prepare_payload();
  http::write(socket, req);
  boost::beast::flat_buffer buffer;
  http::response<http::string_body> res;
  http::read(socket, buffer, res);
  Reply r{res.result_int(), res.body(), {}};
  // set() replaces an earlier field of the same name, so of a repeated header only the last value
  // is kept.
  for (const auto& f : res) r.headers.set(f.name_string(), f.value());
  return r;
}

// Bytes sent as they are, and the answer read as HTTP.
Reply rawRequest(std::uint16_t port, const std::string& bytes) {
  // Nothing is added to the bytes, so the caller supplies the Host line and the blank line itself.
  // If the server closes without a reply, http::read throws and the test fails instead of seeing a
  // status of 0.
  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  socket.connect({asio::ip::make_address("127.0.0.1"), port});
  asio::write(socket, asio::buffer(bytes));
  boost::beast::flat_buffer buffer;
  http::response<http::string_body> res;
  http::read(socket, buffer, res);
  Reply r{res.result_int(), res.body(), {}};
  for (const auto& f : res) r.headers.set(f.name_string(), f.value());
  return r;
}

// Sends the body as serialized JSON, so request() also gives it the JSON content type. The token
// travels inside the body.
Reply post(std::uint16_t port, const Json& body) {
  return request(port, http::verb::post, "/command", body.dump());
}

// Gives each test a listening server, a clock that moves only when the test moves it, and a record
// of the commands sent to the page. Tests that need a token call configure() first, because
// without one commands are answered 401.
class LocalServerTest : public ::testing::Test {
 protected:
  void SetUp() override { startServer(ServerOptions{}); }

  // May be called again by a test that needs other options. The new server is then built before
  // the old one is destroyed, and port 0 lets the system pick a free port for each, so the two do
  // not collide.
  void startServer(ServerOptions options) {
    options.port = 0;  // the durations stay the product's: they run on the virtual clock
    server = std::make_unique<LocalControlServer>(
        options, [this](const std::string& event, const Json& payload) { onEvent(event, payload); },
        log, [this] { return now.load(); });
    server->start();
    ASSERT_TRUE(server->waitUntilListening(5s));
    // The system has chosen the real port only once the server is listening, so this must come
    // after the wait.
    port = server->port();
  }

  // Records the event first and then answers it, all under eventsLock. An answer callback
  // therefore must not call takeEvents or awaitCommands, which would lock the same mutex again,
  // and must not block, since no other command could arrive meanwhile.
  void onEvent(const std::string& event, const Json& payload) {
    std::lock_guard lock(eventsLock);
    events.push_back({event, payload});
    if (answer) answer(payload);
  }

  // Waits until the page has been sent `count` commands in all.
  void awaitCommands(std::size_t count) {
    // Polls for about 5 s of real time, independent of the virtual clock. The count covers the
    // events still in the list, so a takeEvents call in between starts it again from zero.
    for (int i = 0; i < 5000; ++i) {
      {
        std::lock_guard lock(eventsLock);
        if (events.size() >= count) return;
      }
      std::this_thread::sleep_for(1ms);
    }
    FAIL() << "the command never reached the page";
  }

  // Empties the list as it returns it, so the next call sees only what came later.
  std::vector<std::pair<std::string, Json>> takeEvents() {
    std::lock_guard lock(eventsLock);
    return std::exchange(events, {});
  }

  testing::RecordingLogger log;
  // Virtual time in milliseconds. It is atomic because the server reads it through the clock
  // callback while the test thread moves it.
  std::atomic<std::int64_t> now{1'000'000};
  std::unique_ptr<LocalControlServer> server;
  std::uint16_t port = 0;
  std::mutex eventsLock;
  std::vector<std::pair<std::string, Json>> events;
  std::function<void(const Json&)> answer;  // how the "page" answers commands
};

TEST_F(LocalServerTest, RoutesByMethodAndPathAndCountsOnlyStateReadsAndCommands) {
  struct Row {
    http::verb method;
    const char* target;
    unsigned status;
    // How much callCount() must grow for this request, 0 or 1.
    int counted;
  };
  // Regression: a request line that is not HTTP was closed without a status.
  const char* const notHttp[] = {"hello\r\n\r\n", "GET /state\r\n\r\n",
                                 "GET /state HTTP/1.1 more\r\n\r\n",
                                 "\x16\x03\x01\x02\x01\r\n\r\n"};
  // Paths must match exactly, including case, once the query is cut off: "/state?local=1" is
  // served, but "/state/" and "/State" are not. A known path with the wrong method is a 404 too. A
  // command refused with 401 still counts as a call.
  const Row rows[] = {
      {http::verb::options, "/whatever", 204, 0},
      {http::verb::options, "/command", 204, 0},
      {http::verb::get, "/state", 200, 1},
      {http::verb::get, "/state?local=1", 200, 1},
      {http::verb::get, "/state/", 404, 0},
      {http::verb::get, "/State", 404, 0},
      {http::verb::get, "/command", 404, 0},
      {http::verb::post, "/state", 404, 0},
      {http::verb::get, "/", 404, 0},
      {http::verb::post, "/command", 401, 1},  // no token configured yet
      {http::verb::post, "/command?x=1", 401, 1},
  };
  for (const Row& row : rows) {
    // The count runs on over the whole test, so each row compares the difference across its own
    // request.
    const std::uint64_t before = server->callCount();
    Reply r = request(port, row.method, row.target);
    SCOPED_TRACE(row.target);
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(server->callCount() - before, static_cast<std::uint64_t>(row.counted));
    EXPECT_EQ(r.headers[http::field::access_control_allow_origin], "*");
    EXPECT_EQ(r.headers[http::field::access_control_allow_headers], "content-type, x-local-token");
    EXPECT_EQ(r.headers[http::field::access_control_allow_methods], "GET, POST, OPTIONS");
    // A 204 has no body, so it must not name a content type either.
    if (row.status == 204) {
      EXPECT_TRUE(r.body.empty());
      EXPECT_EQ(r.headers.count(http::field::content_type), 0u);
    } else {
      EXPECT_EQ(r.headers[http::field::content_type], "application/json");
    }
    if (row.status == 404) {
      EXPECT_EQ(r.json(), Json({{"error", "not found"}}));
    }
  }
  // A request line that cannot be parsed still gets a JSON 400 with the cross-origin header, but
  // it is not counted as a call.
  for (const char* line : notHttp) {
    const std::uint64_t before = server->callCount();
    Reply r = rawRequest(port, line);
    SCOPED_TRACE(line);
    EXPECT_EQ(r.status, 400u);
    EXPECT_EQ(r.json(), Json({{"error", "bad request"}}));
    EXPECT_EQ(r.headers[http::field::access_control_allow_origin], "*");
    EXPECT_EQ(r.headers[http::field::content_type], "application/json");
    EXPECT_EQ(server->callCount(), before);
  }
  // The two POST rows stopped at the token check, so no command was handed over.
  EXPECT_TRUE(takeEvents().empty());
}

TEST_F(LocalServerTest, RefusesBadTokensAndMissingActions) {
  server->configure("ltv_secret");
  struct Row {
    std::string body;
    unsigned status;
    Json reply;
  };
  const Json noToken{{"error", "bad or missing local token"}};
  const Json noAction{{"error", "no action"}};
  // The token is checked before the action. Text that is not JSON, an array, a missing token and a
  // token of the wrong type all get the same 401 as a wrong token. The comparison is exact: a
  // changed letter case or one extra character fails. Only with the right token does a missing,
  // empty or non-string action give 400.
  const Row rows[] = {
      {"not json", 401, noToken},
      {"", 401, noToken},
      {R"(["ltv_secret"])", 401, noToken},
      {R"({"action":"start"})", 401, noToken},
      {R"({"token":"ltv_secreT","action":"start"})", 401, noToken},
      {R"({"token":"ltv_secret2","action":"start"})", 401, noToken},
      {R"({"token":42,"action":"start"})", 401, noToken},
      {R"({"token":"ltv_secret"})", 400, noAction},
      {R"({"token":"ltv_secret","action":""})", 400, noAction},
      {R"({"token":"ltv_secret","action":7})", 400, noAction},
  };
  for (const Row& row : rows) {
    Reply r = request(port, http::verb::post, "/command", row.body);
    EXPECT_EQ(r.status, row.status) << row.body;
    EXPECT_EQ(r.json(), row.reply) << row.body;
  }
  // Each of the ten refusals counts as a call, whichever check it failed.
  EXPECT_EQ(server->callCount(), std::size(rows));
  EXPECT_TRUE(takeEvents().empty()) << "refused calls never reach the page";
}

TEST_F(LocalServerTest, CommandReachesThePageAndItsAnswerIsTheBody) {
  server->configure("ltv_secret");
  // Runs inside onEvent, so the result arrives before the server's event callback has returned.
  // The server must already have the command registered by then, or the answer would find nobody
  // waiting.
  answer = [this](const Json& p) {
    server->commandResult(p["id"].get<std::string>(),
                          Json{{"ok", true}, {"result", {{"echo", p["args"]}}}});
  };
  Reply absent = post(port, {{"token", "ltv_secret"}, {"action", "start"}});
  Reply null = post(port, {{"token", "ltv_secret"}, {"action", "stop"}, {"args", nullptr}});
  EXPECT_EQ(absent.status, 200u);
  // Missing args reach the page as an empty object, while an explicit null stays null.
  EXPECT_EQ(absent.json(), Json({{"ok", true}, {"result", {{"echo", Json::object()}}}}));
  EXPECT_EQ(null.json(), Json({{"ok", true}, {"result", {{"echo", nullptr}}}}));
  auto evs = takeEvents();
  ASSERT_EQ(evs.size(), 2u);
  EXPECT_EQ(evs[0].first, "local:command");
  // Comparing the text also fixes the key order and shows that the token is not passed on to the
  // page.
  EXPECT_EQ(evs[0].second.dump(), R"({"id":"c1","action":"start","args":{}})");
  EXPECT_EQ(evs[1].second.dump(), R"({"id":"c2","action":"stop","args":null})");
}

TEST_F(LocalServerTest, CommandWaitsSixSecondsForThePageAndALateAnswerIsDropped) {
  server->configure("ltv_secret");
  const Json cmd{{"token", "ltv_secret"}, {"action", "start"}};
  // post() blocks until the reply comes, so it runs on another thread while this one moves the
  // clock.
  auto answered = std::async(std::launch::async, [&] { return post(port, cmd); });
  // The clock may move only once the command is pending. Moved earlier, the wait would start at
  // the later time and the 5999 ms below would not count towards it.
  awaitCommands(1);
  now += 5999;
  // At 5999 of 6000 ms the check must leave the command pending, so the answer on the next line
  // still gets through.
  server->checkDeadlines();
  server->commandResult("c1", Json{{"ok", true}});  // still waited for
  EXPECT_EQ(answered.get().json(), Json({{"ok", true}}));

  auto timedOut = std::async(std::launch::async, [&] { return post(port, cmd); });
  // The first command is still in the list, so the second makes the total two.
  awaitCommands(2);
  // Exactly 6000 ms after the second command started is already too late: the limit itself counts
  // as expired.
  now += 6000;
  server->checkDeadlines();
  Reply r = timedOut.get();
  EXPECT_EQ(r.status, 504u);
  EXPECT_EQ(r.json(), Json({{"ok", false},
                            {"error",
                             "the rig didn't answer (app not running, or the rig "
                             "isn't connected)"}}));
  server->commandResult("c2", Json{{"ok", true}});  // nobody waits: no effect, no crash
  // An answer need not be an object: the bare number 1 is passed on as the whole body. It also
  // shows that the server still works after the late answer.
  answer = [this](const Json& p) { server->commandResult(p["id"].get<std::string>(), 1); };
  EXPECT_EQ(post(port, {{"token", "ltv_secret"}, {"action", "x"}}).json(), Json(1));
}

TEST_F(LocalServerTest, ConcurrentCommandsGetIdsOneApartAndTheirOwnAnswers) {
  server->configure("ltv_secret");
  // Each answer waits until both commands are pending, so the two waits overlap.
  std::promise<void> bothArrived;
  std::shared_future<void> gate = bothArrived.get_future().share();
  std::atomic<int> arrived{0};
  std::vector<std::thread> answerers;
  std::mutex answerersLock;
  // onEvent holds eventsLock during this call, so waiting here would keep the second command from
  // ever arriving. The waiting is left to a thread for each command.
  answer = [&](const Json& p) {
    std::lock_guard lock(answerersLock);
    // The second arrival opens the gate for both threads.
    if (++arrived == 2) bothArrived.set_value();
    // The gate and the payload are copied because the thread outlives this call and the reference
    // passed to it.
    answerers.emplace_back([&, gate, p] {
      // The limit keeps a lost command from hanging the test. The answer is sent in either case,
      // and the checks below decide.
      gate.wait_for(5s);
      // Each command gets its own args back, so swapped answers would show up as the wrong letter.
      server->commandResult(p["id"].get<std::string>(), p["args"]);
    });
  };
  auto a = std::async(std::launch::async, [&] {
    return post(port, {{"token", "ltv_secret"}, {"action", "a"}, {"args", {{"n", "a"}}}});
  });
  auto b = std::async(std::launch::async, [&] {
    return post(port, {{"token", "ltv_secret"}, {"action", "b"}, {"args", {{"n", "b"}}}});
  });
  EXPECT_EQ(a.get().json(), Json({{"n", "a"}}));
  EXPECT_EQ(b.get().json(), Json({{"n", "b"}}));
  // Both replies have come, so both threads have been started. They must be joined here, since
  // destroying a thread that is still joinable ends the process.
  for (auto& t : answerers) t.join();
  std::vector<std::string> ids;
  for (auto& [name, payload] : takeEvents()) ids.push_back(payload["id"].get<std::string>());
  // Either command may arrive first, so only the set of ids is fixed, not which command got which.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"c1", "c2"}));
}

TEST_F(LocalServerTest, StateIsOnlineForNineWholeSecondsAfterAnEnabledPublication) {
  auto state = [&] { return request(port, http::verb::get, "/state").json(); };
  // Before any publication updated_at is null and the state counts as offline.
  EXPECT_EQ(state().dump(),
            R"({"online":false,"remote_enabled":false,"updated_at":null,"state":null})");

  const Json snapshot{{"connected", true}, {"rig", "Switch 2"}};
  server->publishState(true, snapshot, "2026-12-15T10:00:00.000Z");
  // 9999 ms is still nine whole seconds, so the state is online. One more millisecond makes ten
  // and turns it offline. No checkDeadlines is needed, because the age is worked out when the
  // state is read.
  now += 9999;
  EXPECT_EQ(state(), Json({{"online", true},
                           {"remote_enabled", true},
                           {"updated_at", "2026-12-15T10:00:00.000Z"},
                           {"state", snapshot}}));
  now += 1;
  EXPECT_EQ(state()["online"], false);
  // Once the publication is too old, the snapshot is withheld as well, not just marked offline.
  EXPECT_EQ(state()["state"], nullptr);

  // Publishing with remote access disabled is offline at once, though its time is still reported.
  server->publishState(false, Json::object(), "2026-12-15T10:00:11.000Z");
  EXPECT_EQ(
      state().dump(),
      R"({"online":false,"remote_enabled":false,"updated_at":"2026-12-15T10:00:11.000Z","state":null})");
  server->publishState(true, nullptr, "t");
  EXPECT_EQ(state()["online"], false) << "a publication without a state is offline";
}

// Raw socket helpers for what an HTTP client library would not send.
int connectRaw(std::uint16_t port) {
  // The caller owns the returned descriptor and must close it. The connect check is an EXPECT
  // because ASSERT cannot be used in a function that returns a value.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  timeval tv{5, 0};  // a broken server fails the test instead of hanging it
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return fd;
}

// Reads until the server closes the connection, or until an error or the receive timeout. A
// request read this way should therefore make the server close, for example with "Connection:
// close", or each call waits out the timeout.
std::string readAll(int fd) {
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<std::size_t>(n));
  return out;
}

TEST_F(LocalServerTest, OversizedBodyAnswers413WithoutBeingReadAndCounts) {
  server->configure("ltv_secret");
  int fd = connectRaw(port);
  // Announce 1 MiB and send none of it: the answer must come from the header alone.
  const std::string head = "POST /command HTTP/1.1\r\n" + hostLine(port) +
                           "Content-Type: application/json\r\n"
                           "Content-Length: 1048576\r\n\r\n";
  ASSERT_EQ(::send(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
  const std::string reply = readAll(fd);
  ::close(fd);
  // rfind with position 0 tests whether the reply starts with this text. The server has to close
  // after refusing, since the announced body never comes.
  EXPECT_EQ(reply.rfind("HTTP/1.1 413", 0), 0u) << reply;
  EXPECT_EQ(server->callCount(), 1u) << "a refused command is a call like any other";
  EXPECT_TRUE(takeEvents().empty());
}

TEST_F(LocalServerTest, KeepAliveServesSeveralRequestsOnOneConnection) {
  int fd = connectRaw(port);
  // Both requests go out in one write, so the server must keep the bytes it read beyond the first
  // one. The second asks for the close that lets readAll finish.
  const std::string requests = "GET /state HTTP/1.1\r\n" + hostLine(port) +
                               "\r\n"
                               "OPTIONS /state HTTP/1.1\r\n" +
                               hostLine(port) + "Connection: close\r\n\r\n";
  ::send(fd, requests.data(), requests.size(), 0);
  const std::string replies = readAll(fd);
  ::close(fd);
  EXPECT_NE(replies.find("HTTP/1.1 200"), std::string::npos);
  EXPECT_NE(replies.find("HTTP/1.1 204"), std::string::npos);
}

// A page of another site whose name resolves to 127.0.0.1 (DNS rebinding) sends its own name
// as Host: only the loopback names with the server's port are answered.
TEST_F(LocalServerTest, RequestsThatDoNotNameThisServerAsHostAnswer400AndDoNothing) {
  server->configure("ltv_secret");
  const std::string p = std::to_string(port);
  struct Row {
    std::string hostLines;  // as sent, each with its line end
    unsigned status;
  };
  // The name ignores case but must otherwise match whole, with the right port: a missing or
  // different port, a trailing dot, a prefix and even another loopback address are refused. A
  // missing Host is refused, and so are two Host lines, even when the first is right.
  const Row rows[] = {
      {"Host: 127.0.0.1:" + p + "\r\n", 200},
      {"Host: localhost:" + p + "\r\n", 200},
      {"Host: LocalHost:" + p + "\r\n", 200},
      {"Host: rebound.example:" + p + "\r\n", 400},
      {"Host: 127.0.0.1\r\n", 400},
      {"Host: localhost\r\n", 400},
      {"Host: 127.0.0.1:" + std::to_string(port + 1) + "\r\n", 400},
      {"Host: 127.0.0.2:" + p + "\r\n", 400},
      {"Host: localhost.:" + p + "\r\n", 400},
      {"Host: x127.0.0.1:" + p + "\r\n", 400},
      {"", 400},
      {"Host: 127.0.0.1:" + p + "\r\nHost: rebound.example:" + p + "\r\n", 400},
  };
  const std::string command = R"({"token":"ltv_secret","action":"start_heat"})";
  for (const Row& row : rows) {
    // Each Host is tried with a read, a preflight and a command, which shows that the host check
    // comes before routing and before the token check.
    for (const std::string& head :
         {std::string("GET /state HTTP/1.1\r\n"), std::string("OPTIONS /command HTTP/1.1\r\n"),
          "POST /command HTTP/1.1\r\nContent-Length: " + std::to_string(command.size()) + "\r\n"}) {
      const bool post = head.starts_with("POST");
      const std::uint64_t calls = server->callCount();
      const std::string bytes =
          head + row.hostLines + "Connection: close\r\n\r\n" + (post ? command : "");
      // Without an answer an accepted command would stay pending, because the virtual clock stands
      // still here.
      if (post && row.status == 200) {
        answer = [this](const Json& payload) {
          server->commandResult(payload["id"].get<std::string>(), Json{{"ok", true}});
        };
      }
      const Reply reply = rawRequest(port, bytes);
      // A preflight that is let through answers 204, not 200. For example, the localhost row
      // expects 200, 204 and 200, while a refused row expects 400 three times.
      const unsigned expected = row.status == 200 && head.starts_with("OPTIONS") ? 204 : row.status;
      EXPECT_EQ(reply.status, expected) << bytes;
      if (row.status == 400) {
        EXPECT_EQ(reply.json(), Json({{"error", "unknown host"}})) << bytes;
        EXPECT_EQ(server->callCount(), calls) << "not a call: " << bytes;
      }
    }
  }
  // Three rows have an accepted Host and each sends one POST, which makes three commands.
  EXPECT_EQ(takeEvents().size(), 3u) << "only the three well-addressed commands reach the page";
}

// Every read comes well within 10 s, but the request as a whole does not.
TEST_F(LocalServerTest, RequestTrickledPastTenSecondsInTotalIsDropped) {
  int fd = connectRaw(port);
  // The connection must be known to the server before the clock moves, or its ten seconds would
  // start later than the test assumes.
  for (int i = 0; i < 5000 && server->connectionCount() == 0; ++i) std::this_thread::sleep_for(1ms);
  const std::string parts[] = {"GET /state HTTP/1.1\r\n", hostLine(port), "Accept: */*\r\n"};
  // Three parts with 3000 ms after each bring the total to 9000 ms. No pause comes near ten
  // seconds, so only a limit on the whole request can end it.
  for (const std::string& part : parts) {
    ASSERT_GT(::send(fd, part.data(), part.size(), MSG_NOSIGNAL), 0);
    now += 3000;
    server->checkDeadlines();
  }
  now += 999;  // 9.999 s in all: still open
  server->checkDeadlines();
  EXPECT_EQ(server->connectionCount(), 1u);
  now += 1;
  server->checkDeadlines();
  ::send(fd, "\r\n", 2, MSG_NOSIGNAL);  // the request is whole only now: too late
  // The connection is dropped without any status line. readAll gives an empty string both for a
  // plain close and for a reset.
  EXPECT_EQ(readAll(fd), "");
  ::close(fd);
  EXPECT_EQ(server->callCount(), 0u);
}

// Linux lists one directory for each thread of the process under /proc/self/task.
std::size_t threadCount() {
  std::size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    (void)entry;
    ++n;
  }
  return n;
}

TEST_F(LocalServerTest, SlowClientsBeyondTheBoundTakeNoThreadsAndLeaveRoomForOthers) {
  // Taken while the fixture's server is already running, so its own threads are included and any
  // increase comes from the connections.
  const std::size_t threadsBefore = threadCount();
  std::vector<int> slow;
  // 100 clients are 36 more than the bound of 64, so the server has to drop earlier ones to admit
  // the later ones.
  for (int i = 0; i < 100; ++i) {
    slow.push_back(connectRaw(port));
    ::send(slow.back(), "GET /sta", 8, MSG_NOSIGNAL);  // and nothing more
  }
  // Wait until the server has seen all of them: the last one is always admitted.
  for (int i = 0; i < 5000 && server->connectionCount() < 64; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(server->connectionCount(), 64u) << "the default bound";
  EXPECT_EQ(threadCount(), threadsBefore) << "no thread per connection";

  // The bound is reached, yet a proper request still gets in and is answered.
  EXPECT_EQ(request(port, http::verb::get, "/state").status, 200u);
  EXPECT_LE(server->connectionCount(), 64u);

  // A keep-alive client that has been answered keeps its connection while new slow ones come.
  int keepAlive = connectRaw(port);
  const std::string get = "GET /state HTTP/1.1\r\n" + hostLine(port) + "\r\n";
  char buf[4096];
  ::send(keepAlive, get.data(), get.size(), MSG_NOSIGNAL);
  // Waiting for the first reply makes sure this connection has been answered before the new slow
  // ones arrive.
  ASSERT_GT(::recv(keepAlive, buf, sizeof buf, 0), 0);
  now += 1000;  // it is now the oldest connection waiting for a request
  // Again more clients than the bound, so the keep-alive connection would be gone if age alone
  // decided which one to drop.
  for (int i = 0; i < 100; ++i) {
    slow.push_back(connectRaw(port));
    ::send(slow.back(), "GET /sta", 8, MSG_NOSIGNAL);
  }
  const std::string last = "GET /state HTTP/1.1\r\n" + hostLine(port) + "Connection: close\r\n\r\n";
  ::send(keepAlive, last.data(), last.size(), MSG_NOSIGNAL);
  const std::string answer = readAll(keepAlive);
  EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
  ::close(keepAlive);
  // The slow sockets stay open until here, so the earlier drops were the server's doing and not
  // the clients'.
  for (int fd : slow) ::close(fd);
}

// A client of GET /events over a raw socket: the head, then one event or comment at a time.
struct EventClient {
  // With 0 the socket comes from connectRaw and has its receive timeout. The branch for a small
  // buffer sets none, so it suits a client that does not read.
  explicit EventClient(std::uint16_t port, int receiveBuffer = 0) {
    if (receiveBuffer > 0) {  // set before connecting, so the window stays that small
      fd = ::socket(AF_INET, SOCK_STREAM, 0);
      ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_port = htons(port);
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    } else {
      fd = connectRaw(port);
    }
    const std::string get = "GET /events HTTP/1.1\r\n" + hostLine(port) + "\r\n";
    ::send(fd, get.data(), get.size(), MSG_NOSIGNAL);
  }
  ~EventClient() { ::close(fd); }
  // The destructor closes the descriptor, so a copy would close it a second time.
  EventClient(const EventClient&) = delete;
  EventClient& operator=(const EventClient&) = delete;

  // Up to the next blank line ("" when the connection ends first).
  std::string until(const char* end) {
    // TCP may split the data anywhere, so bytes beyond the terminator stay in the buffer for the
    // next call. With "data: 1\n\ndata: 2\n\n" received, until("\n\n") returns "data: 1" and
    // leaves the second event waiting.
    for (;;) {
      if (auto at = buffer.find(end); at != std::string::npos) {
        std::string block = buffer.substr(0, at);
        buffer.erase(0, at + std::strlen(end));
        return block;
      }
      char chunk[4096];
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      // The connection's end, an error and the receive timeout all come back as "".
      if (n <= 0) return "";
      buffer.append(chunk, static_cast<std::size_t>(n));
    }
  }
  // Call this before next() or event(). The head's own line ends never form "\n\n", so the first
  // block would otherwise be the head and the first event together.
  std::string head() { return until("\r\n\r\n"); }
  std::string next() { return until("\n\n"); }
  // The next block as an event's JSON (null when it is not an event).
  Json event() {
    const std::string block = next();
    // The prefix is six characters long, hence the substr(6) below. A keep-alive comment or an
    // ended stream gives null.
    if (block.rfind("data: ", 0) != 0) return Json();
    // With exceptions turned off, bad JSON gives a discarded value that fails the comparison
    // instead of throwing.
    return Json::parse(block.substr(6), nullptr, false);
  }

  int fd = -1;
  std::string buffer;
};

template <class Predicate>
bool eventually(Predicate done) {
  // Tries for about 5 s of real time and looks once more after the last sleep. The predicate may
  // run thousands of times, so it should have no side effects.
  for (int i = 0; i < 5000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return done();
}

// Waits until the streams' writes have ended: a write still in flight when a virtual clock
// jumps by seconds would look stuck to the server.
void settle(LocalControlServer& server) {
  EXPECT_TRUE(eventually([&] { return server.streamsIdle(); }));
}

TEST_F(LocalServerTest, EventsStreamTheStateAtOnceAndThenOnlyWhenItChanges) {
  EventClient client(port);
  const std::string head = client.head();
  EXPECT_EQ(head.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << head;
  for (const char* line : {"Content-Type: text/event-stream", "Cache-Control: no-cache",
                           "Connection: close", "Access-Control-Allow-Origin: *"})
    EXPECT_NE(head.find(line), std::string::npos) << line;
  EXPECT_EQ(head.find("Content-Length"), std::string::npos)
      << "the stream ends with the connection";
  EXPECT_EQ(client.event(), request(port, http::verb::get, "/state").json()) << "the first at once";
  settle(*server);
  ASSERT_TRUE(eventually([&] { return server->streamCount() == 1; }));
  // The connection of the /state request above may take a moment to go. The one that remains is
  // the stream, so streams are included in connectionCount().
  EXPECT_TRUE(eventually([&] { return server->connectionCount() == 1; }));

  const Json first{{"temperature", 400}, {"target_temp", 420}};
  const Json second{{"temperature", 405}, {"target_temp", 420}};
  // 100 ms is the least gap between two events, so this publication can go out at once.
  now += 100;
  server->publishState(true, first, "t1");
  EXPECT_EQ(
      client.event(),
      Json({{"online", true}, {"remote_enabled", true}, {"updated_at", "t1"}, {"state", first}}));
  settle(*server);
  now += 250;
  server->publishState(true, first, "t2");  // only the time differs: no event
  server->checkDeadlines();
  now += 250;
  server->publishState(true, second, "t3");
  // If t2 had been sent, it would be read here first, since events arrive in order.
  EXPECT_EQ(client.event()["updated_at"], "t3") << "the next event is the change, not t2";
  settle(*server);

  // Nothing is published here: checkDeadlines alone must notice that the state has expired and
  // send the change.
  now += 10000;  // 10 s after the last publication the state turns offline
  server->checkDeadlines();
  EXPECT_EQ(
      client.event(),
      Json(
          {{"online", false}, {"remote_enabled", true}, {"updated_at", "t3"}, {"state", nullptr}}));
}

TEST_F(LocalServerTest, EventsComeAtMostTenASecondAndOnlyTheNewestWaits) {
  EventClient client(port);
  client.head();
  client.event();  // at 0
  settle(*server);
  const auto publish = [&](int temperature) {
    server->publishState(true, Json{{"temperature", temperature}}, "t");
  };
  // Measured from the first event, 1 is published at 50 ms and 2 at 60 ms. At 99 ms the check
  // sends nothing and 3 replaces 2, and at 100 ms the gap is over and 3 goes out.
  now += 50;
  publish(1);  // waits for the gap
  now += 10;
  publish(2);  // replaces 1
  now += 39;
  server->checkDeadlines();  // 99 ms: still waits
  publish(3);                // replaces 2: had 2 gone out at 99 ms, 3 would follow it
  now += 1;
  server->checkDeadlines();  // 100 ms
  EXPECT_EQ(client.event()["state"]["temperature"], 3);
  settle(*server);

  // The clock is at 140 ms and the last event went out at 100 ms, so 4 has to wait until 200 ms.
  now += 40;
  publish(4);
  publish(3);  // back to what the client has: nothing waits any more
  // At 200 ms the gap is over. Had 4 still been waiting it would go out now and be read before 5.
  now += 60;
  server->checkDeadlines();
  publish(5);
  EXPECT_EQ(client.event()["state"]["temperature"], 5) << "4 was never sent";
}

TEST_F(LocalServerTest, AStreamWithoutChangesGetsACommentEveryFifteenSeconds) {
  EventClient client(port);
  client.head();
  client.event();
  settle(*server);
  // One millisecond short of fifteen seconds, so this check must not write a comment.
  now += 14999;
  server->checkDeadlines();
  server->publishState(true, Json{{"temperature", 1}}, "t1");  // a comment would come first
  EXPECT_EQ(client.event()["state"]["temperature"], 1);
  settle(*server);
  now += 9000;
  // Keeps the state online, which would otherwise expire 10 s after t1 and cause an event. As
  // nothing is written, it must not restart the fifteen seconds: 9000 + 5999 + 1 is 15000 ms after
  // the last event.
  server->publishState(true, Json{{"temperature", 1}}, "t2");  // unchanged: no event, no write
  now += 5999;
  server->checkDeadlines();
  now += 1;
  server->checkDeadlines();
  // A line that starts with a colon is a comment in the event-stream format, which clients ignore.
  EXPECT_EQ(client.next(), ": keep-alive");
}

TEST_F(LocalServerTest, AStreamThatReadsTooSlowlyIsDropped) {
  EventClient slow(port, 4096);  // and it never reads
  ASSERT_TRUE(eventually([&] { return server->streamCount() == 1; }));
  // Large states, each newer than the last, until a write cannot finish: the client's window
  // and the stream's send buffer are far smaller than one state.
  const std::string filler(std::size_t{256} * 1024, 'x');
  // Stops as soon as the stream is gone. The cap only keeps a failing run from looping forever.
  for (int i = 0; i < 1000 && server->streamCount() > 0; ++i) {
    // Passes the gap between events, so the next state may be sent. The changing `i` makes each
    // state differ, since an unchanged one would not be written.
    now += 100;
    server->publishState(true, Json{{"i", i}, {"filler", filler}}, "t");
    now += 5000;  // the write limit
    server->checkDeadlines();
    std::this_thread::sleep_for(1ms);  // for the write to start before the clock moves on
  }
  // The client is still open at this point, so it is the server that ended the stream.
  EXPECT_TRUE(eventually([&] { return server->streamCount() == 0; }));
  EXPECT_TRUE(eventually([&] { return server->connectionCount() == 0; }));
}

TEST_F(LocalServerTest, TwoHundredIdleStreamsHoldNoThreadsAndLeaveTheRequestsTheirRoom) {
  ServerOptions options;
  options.maxStreams = 200;  // the bound, reached here
  startServer(options);
  // Counted after the restart, when the fixture's first server and its threads are gone.
  const std::size_t threadsBefore = threadCount();
  std::vector<std::unique_ptr<EventClient>> clients;
  // One after the other: 200 connections still waiting to send their request at once would
  // meet the request bound, which is not what this is about.
  for (int i = 0; i < 200; ++i) {
    clients.push_back(std::make_unique<EventClient>(port));
    EXPECT_EQ(clients.back()->head().rfind("HTTP/1.1 200", 0), 0u);
    // Having the first event means the stream is fully set up, so the exact count after the loop
    // needs no waiting.
    EXPECT_TRUE(clients.back()->event().is_object());
  }
  EXPECT_EQ(server->streamCount(), 200u);
  EXPECT_EQ(threadCount(), threadsBefore) << "no thread per stream";
  RecordProperty("threads_with_200_streams", static_cast<int>(threadCount()));

  // Far more streams than the 64 request connections, and requests are still served.
  EXPECT_EQ(request(port, http::verb::get, "/state").status, 200u);
  EXPECT_EQ(post(port, {{"token", "x"}, {"action", "start"}}).status, 401u);
  // The 201st stream is refused with an ordinary JSON reply instead of a stream head.
  Reply refused = request(port, http::verb::get, "/events");
  EXPECT_EQ(refused.status, 503u);
  EXPECT_EQ(refused.json(), Json({{"error", "too many event streams"}}));

  // The clock has stood still since the streams opened, so 100 ms clears the gap for all of them
  // and one publication reaches every client.
  now += 100;
  server->publishState(true, Json{{"temperature", 480}}, "t");
  for (auto& client : clients) EXPECT_EQ(client->event()["state"]["temperature"], 480);
  // Destroying the clients closes their sockets, and the server must notice this although it has
  // nothing to send.
  clients.clear();
  EXPECT_TRUE(eventually([&] { return server->streamCount() == 0; }));
  EXPECT_EQ(threadCount(), threadsBefore);
}

// One local program opening streams must not take them all from the overlays: the bound is
// in the thousands, limited only by the descriptors the process may open.
TEST_F(LocalServerTest, AHundredStreamsAreFarBelowTheDefaultBound) {
  std::vector<std::unique_ptr<EventClient>> clients;
  for (int i = 0; i < 100; ++i) {
    clients.push_back(std::make_unique<EventClient>(port));
    EXPECT_EQ(clients.back()->head().rfind("HTTP/1.1 200", 0), 0u) << "stream " << i;
  }
  EXPECT_EQ(server->streamCount(), 100u);
}

// The streams leave the last descriptors to the rest of the program, and the program raises
// its soft limit so that the default bound fits.
TEST(LocalServerDescriptors, StreamsFitBesideTheReserveAndTheLimitIsRaisedForThem) {
  // The limit applies to the whole process, so the old value is kept and put back at the end for
  // the tests that follow.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  // Changes only the soft limit, which can be raised again later, and keeps it within the hard
  // limit because setrlimit refuses a soft limit above it.
  const auto withSoftLimit = [&](rlim_t soft) {
    rlimit l = saved;
    l.rlim_cur = std::min(soft, saved.rlim_max);
    return ::setrlimit(RLIMIT_NOFILE, &l) == 0;
  };
  struct Row {
    rlim_t soft;
    std::size_t room;
  };
  // The room is the soft limit less 512, and never below zero: 1024 leaves 512, 600 leaves 88, and
  // 512 or 100 leave none.
  for (const Row row : {Row{1024, 512}, Row{600, 88}, Row{512, 0}, Row{100, 0}}) {
    ASSERT_TRUE(withSoftLimit(row.soft));
    EXPECT_EQ(streamRoom(4096), row.room) << row.soft;
    // The result is also capped by what was asked for: with 88 free a wish for 10 gives 10, with
    // none free it gives 0.
    EXPECT_EQ(streamRoom(10), std::min<std::size_t>(10, row.room)) << row.soft;
  }
  ASSERT_TRUE(withSoftLimit(1024));
  const std::size_t wanted = ServerOptions{}.maxStreams;
  const std::size_t raised = raiseDescriptorLimit(wanted);
  // The outcome depends on the machine's hard limit. If it allows the default bound plus the
  // reserve, the whole bound fits; if not, the soft limit ends at the hard one.
  if (saved.rlim_max == RLIM_INFINITY || saved.rlim_max >= wanted + RESERVED_DESCRIPTORS) {
    EXPECT_EQ(raised, wanted + RESERVED_DESCRIPTORS);
    EXPECT_EQ(streamRoom(wanted), wanted);
  } else {
    EXPECT_EQ(raised, static_cast<std::size_t>(saved.rlim_max)) << "as far as the hard limit";
  }
  ::setrlimit(RLIMIT_NOFILE, &saved);
}

TEST_F(LocalServerTest, OverlayIsTheGivenPageUnderAPolicyThatAllowsOnlyThisOrigin) {
  // The fixture's default options carry no page, so the path does not exist there.
  EXPECT_EQ(request(port, http::verb::get, "/overlay").status, 404u) << "a build without it";
  ServerOptions options;
  options.overlayPage = "<!doctype html><title>Overlay</title>";
  startServer(options);
  const std::uint64_t before = server->callCount();
  // The query is left to the page: the server ignores it when routing and returns the page
  // unchanged.
  Reply r = request(port, http::verb::get, "/overlay?unit=C&layout=compact");
  EXPECT_EQ(r.status, 200u);
  EXPECT_EQ(r.body, options.overlayPage);
  EXPECT_EQ(r.headers[http::field::content_type], "text/html; charset=utf-8");
  const std::string policy(r.headers["Content-Security-Policy"]);
  // 'none' as the default forbids every kind of load that is not named, and connect-src 'self'
  // lets the page reach the server it came from. base-uri has to be named because default-src does
  // not cover it.
  for (const char* part : {"default-src 'none'", "connect-src 'self'", "base-uri 'none'"})
    EXPECT_NE(policy.find(part), std::string::npos) << part;
  EXPECT_EQ(server->callCount(), before) << "the page is not an API call";
}

// A logger the server's threads may write while the test reads it.
class SharedLogger final : public Logger {
 public:
  void log(std::string_view line) override {
    std::lock_guard lock(m);
    lines.emplace_back(line);
  }
  // Matches by prefix, so the system's error text after it does not matter for the count.
  std::size_t count(std::string_view prefix) {
    std::lock_guard lock(m);
    return static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(prefix); }));
  }
  std::mutex m;
  std::vector<std::string> lines;
};

TEST(LocalServerAccept, OutOfDescriptorsWaitsBeforeRetryingAndRecovers) {
#if defined(__SANITIZE_ADDRESS__)
  // The undefined-behaviour sanitizer's type checks on the server's threads open files of
  // their own, which the descriptor limit below denies them; the normal build runs this.
  GTEST_SKIP() << "needs free descriptors under the sanitizers";
#endif
  SharedLogger log;
  ServerOptions options;
  options.port = 0;
  // This server is given no virtual clock, so the pause between attempts passes in real time.
  options.acceptRetry = 50ms;
  LocalControlServer server(
      options, [](const std::string&, const Json&) {}, log);
  server.start();
  ASSERT_TRUE(server.waitUntilListening(5s));

  const std::string prefix = "local server: could not accept a connection: ";

  // The client's socket takes the last descriptor the limit allows, so the server's accept
  // fails with "Too many open files" until the limit is raised again.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  rlimit saved{};
  ::getrlimit(RLIMIT_NOFILE, &saved);
  rlimit tight = saved;
  // The limit is one more than the highest number allowed. A new descriptor takes the lowest free
  // number, so all numbers up to fd are in use and the next open fails.
  tight.rlim_cur = static_cast<rlim_t>(fd) + 1;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(server.port());
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // This succeeds although the server cannot accept, because the system completes the connection
  // and keeps it in the listening queue.
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // Waits for a second failure, which shows that the server tried again after the first.
  for (int i = 0; i < 5000 && log.count(prefix) < 2; ++i) std::this_thread::sleep_for(1ms);
  // Read before the limit is restored, so it holds only what was logged while descriptors were
  // short.
  const std::size_t failures = log.count(prefix);
  ::setrlimit(RLIMIT_NOFILE, &saved);
  ASSERT_GE(failures, 2u) << "the accept failure was never reported";
  EXPECT_LT(failures, 4u) << "it waits between attempts instead of spinning";

  // Uses the same connection that was waiting in the queue: once the limit is back, the server
  // must accept and answer it.
  const std::string get =
      "GET /state HTTP/1.1\r\n" + hostLine(server.port()) + "Connection: close\r\n\r\n";
  ::send(fd, get.data(), get.size(), MSG_NOSIGNAL);
  timeval tv{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  EXPECT_EQ(readAll(fd).rfind("HTTP/1.1 200", 0), 0u);
  ::close(fd);
  EXPECT_EQ(log.lines.at(0), prefix + "Too many open files");
}

TEST(LocalServerBind, RetriesWhileThePortIsTakenAndLogsEachFailure) {
  // Hold a port so the server cannot bind it.
  int blocker = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port in addr is still 0, so the system picks a free one, which getsockname reads back
  // below.
  ASSERT_EQ(::bind(blocker, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(blocker, 1), 0);
  socklen_t len = sizeof addr;
  ::getsockname(blocker, reinterpret_cast<sockaddr*>(&addr), &len);
  const std::uint16_t taken = ntohs(addr.sin_port);

  testing::RecordingLogger log;
  ServerOptions options;
  options.port = taken;
  // Several attempts fit into the 100 ms wait below, and the server finds the port soon after it
  // is freed.
  options.bindRetry = 20ms;
  LocalControlServer server(
      options, [](const std::string&, const Json&) {}, log);
  // Before start() no bind has been tried, so this state must differ from a failed one.
  EXPECT_EQ(server.listenState(), ListenState::Starting);
  server.start();
  EXPECT_FALSE(server.waitUntilListening(100ms));
  EXPECT_EQ(server.listenState(), ListenState::PortInUse) << "the window says so";
  ::close(blocker);
  // The server has to get the port by its own retry, since start() is not called again.
  ASSERT_TRUE(server.waitUntilListening(5s));
  EXPECT_EQ(server.listenState(), ListenState::Listening);
  EXPECT_EQ(server.port(), taken);
  ASSERT_FALSE(log.lines.empty());
  // Only the first line is compared, because the number of failed attempts depends on timing.
  EXPECT_EQ(log.lines.front(), "local server: could not bind 127.0.0.1:" + std::to_string(taken) +
                                   ": Address already in use");
  EXPECT_EQ(request(taken, http::verb::get, "/state").status, 200u);
}

TEST(LocalServerStop, ReleasesAWaitingCommandPromptly) {
  testing::RecordingLogger log;
  ServerOptions options;
  options.port = 0;
  // Far longer than the 5 s allowed at the end, so only stop() can release the command in time.
  // The event callback does nothing, so no answer comes either.
  options.commandWait = 60s;
  LocalControlServer server(
      options, [](const std::string&, const Json&) {}, log);
  server.configure("t");
  server.start();
  ASSERT_TRUE(server.waitUntilListening(5s));
  // The reply is outstanding until the server stops, so the request needs a thread of its own.
  auto pending = std::async(std::launch::async, [&] {
    try {
      return post(server.port(), {{"token", "t"}, {"action", "start"}}).status;
    } catch (const std::exception&) {
      return 0u;  // the connection closed under it: also fine
    }
  });
  while (server.callCount() == 0) std::this_thread::yield();
  server.stop();  // must not wait the 60 s
  // Checks only that the client was released. Whether it got a status or a closed connection does
  // not matter.
  EXPECT_EQ(pending.wait_for(5s), std::future_status::ready);
}

}  // namespace
}  // namespace trovik::local
