/*
 * Drives the WebSocket transport against real servers on the loopback address, with client and
 * server sharing one Qt loop. Each test opens a connection, through the fixture or directly, then
 * pumps the loop until a flag, counter or list filled by a callback shows the expected state. The
 * callbacks write to plain members and locals, so a test sees progress only after running the
 * loop. The cases cover traffic both ways, a close from either end, destruction inside a handler,
 * and openings that fail or take too long.
 */
#include "host/net/qt_websocket_transport.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QWebSocket>
#include <QWebSocketServer>

#include "host/lib/qt_clock.h"
#include "tests/host_net/run_in_loop.h"

namespace trovik::host::net {
namespace {

using namespace std::chrono_literals;

// A WebSocket server on 127.0.0.1 that records what it receives and keeps its one peer.
class EchoServer {
 public:
  EchoServer() {
    // Port 0 lets the system pick a free port, which is why url() reads the number back from the
    // server.
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QWebSocketServer::newConnection, [this] {
      // Set when the server side has accepted, which may come after the client's opening finishes,
      // so tests wait for a non-null peer before using it.
      peer = server_.nextPendingConnection();
      QObject::connect(peer, &QWebSocket::textMessageReceived,
                       [this](const QString& text) { received.append(text); });
      QObject::connect(peer, &QWebSocket::disconnected, [this] { peerGone = true; });
    });
  }
  std::string url() const {
    return QStringLiteral("ws://127.0.0.1:%1/realtime/v1/websocket")
        .arg(server_.serverPort())
        .toStdString();
  }

  QWebSocket* peer = nullptr;
  QStringList received;
  bool peerGone = false;

 private:
  QWebSocketServer server_{QStringLiteral("test"), QWebSocketServer::NonSecureMode};
};

class QtWebSocketTransportTest : public ::testing::Test, private testing::WithQtApp {
 protected:
  // Returns null both when the loop gave up and when the opening failed; only a failed opening
  // fills `error`. The handlers capture the fixture, so the connection must not outlive it.
  std::unique_ptr<WebSocketConnection> open(const std::string& url) {
    WebSocketHandlers handlers{[this](const std::string& text) { messages.push_back(text); },
                               [this] { ++closes; }};
    auto opened = testing::runInLoop(sockets.open(url, std::move(handlers)));
    if (!opened) {
      ADD_FAILURE() << "opening did not finish";
      return nullptr;
    }
    if (!*opened) {
      error = opened->error();
      return nullptr;
    }
    return std::move(opened->value());
  }

  QtClock clock;
  // Takes the clock declared above it. The 5 s limit is below the 10 s default of runInLoop, so a
  // stalled opening comes back as an error and not as an unfinished task.
  QtWebSocketTransport sockets{clock, 5s};
  EchoServer server;
  std::vector<std::string> messages;
  int closes = 0;
  std::string error;
};

TEST_F(QtWebSocketTransportTest, MessagesGoBothWaysAndTheServersCloseIsReportedOnce) {
  auto connection = open(server.url());
  ASSERT_TRUE(connection) << error;
  ASSERT_TRUE(testing::runLoopUntil([&] { return server.peer != nullptr; }));
  connection->send(R"({"event":"phx_join"})");
  server.peer->sendTextMessage(QStringLiteral("one"));
  server.peer->sendTextMessage(QStringLiteral("two"));
  EXPECT_TRUE(testing::runLoopUntil([&] { return messages.size() == 2; }));
  EXPECT_EQ(messages, (std::vector<std::string>{"one", "two"}));
  EXPECT_TRUE(testing::runLoopUntil([&] { return server.received.size() == 1; }));
  EXPECT_EQ(server.received.value(0), QStringLiteral(R"({"event":"phx_join"})"));

  server.peer->close();
  EXPECT_TRUE(testing::runLoopUntil([&] { return closes > 0; }));
  connection->send("after the close");  // dropped
  // The condition never holds, so this simply runs the loop for 100 ms and gives a second close
  // report the chance to arrive before the count is checked.
  testing::runLoopUntil([] { return false; }, 100);
  EXPECT_EQ(closes, 1);
}

TEST_F(QtWebSocketTransportTest, DestroyingTheConnectionClosesItWithoutReportingTheClose) {
  auto connection = open(server.url());
  ASSERT_TRUE(connection) << error;
  ASSERT_TRUE(testing::runLoopUntil([&] { return server.peer != nullptr; }));
  // The peer must see the disconnect while the client's own close handler stays silent: a close
  // caused by the owner is not reported back to it.
  connection.reset();
  EXPECT_TRUE(testing::runLoopUntil([&] { return server.peerGone; }));
  EXPECT_EQ(closes, 0);
}

TEST_F(QtWebSocketTransportTest, AHandlerMayDestroyTheConnectionWhenItCloses) {
  // Declared before the handlers because the close handler captures it by reference and resets it.
  // The connection is thus destroyed while its own callback is still running.
  std::unique_ptr<WebSocketConnection> connection;
  WebSocketHandlers handlers{[](const std::string&) {},
                             [&] {
                               ++closes;
                               connection.reset();
                             }};
  auto opened = testing::runInLoop(sockets.open(server.url(), std::move(handlers)));
  ASSERT_TRUE(opened && *opened);
  // Must be filled before the server closes, or the handler would have nothing to destroy.
  connection = std::move(opened->value());
  ASSERT_TRUE(testing::runLoopUntil([&] { return server.peer != nullptr; }));
  server.peer->close();
  EXPECT_TRUE(testing::runLoopUntil([&] { return connection == nullptr; }));
  testing::runLoopUntil([] { return false; }, 50);
  EXPECT_EQ(closes, 1);
}

TEST_F(QtWebSocketTransportTest, OpeningFailsWithTheReason) {
  QTcpServer closed;
  closed.listen(QHostAddress::LocalHost, 0);
  const auto port = closed.serverPort();
  // Listening and closing again yields a port number on which this server no longer answers, so
  // the connection attempt is refused.
  closed.close();
  EXPECT_FALSE(open(QStringLiteral("ws://127.0.0.1:%1/x").arg(port).toStdString()));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(open("https://127.0.0.1/x"));
  EXPECT_EQ(error, "not a WebSocket address");
  // An opening that failed never became a connection, so it must not count as a close.
  EXPECT_EQ(closes, 0);
}

// A server that accepts the connection and never answers the handshake: the open limit
// ends the wait.
TEST_F(QtWebSocketTransportTest, OpeningGivesUpAfterItsLimit) {
  QTcpServer silent;
  silent.listen(QHostAddress::LocalHost, 0);
  // A transport of its own with 200 ms in place of the fixture's 5 s keeps the real-time wait
  // short.
  QtWebSocketTransport quick{clock, 200ms};
  auto opened = testing::runInLoop(
      quick.open(QStringLiteral("ws://127.0.0.1:%1/x").arg(silent.serverPort()).toStdString(), {}));
  ASSERT_TRUE(opened);
  ASSERT_FALSE(*opened);
  EXPECT_EQ(opened->error(), "no answer in time");
}

}  // namespace
}  // namespace trovik::host::net
