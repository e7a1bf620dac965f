/*
 * Exercises the HTTP transport over loopback sockets, comparing the bytes a canned server received
 * with the request and its canned answer with the response. The dividing line under test is that
 * an HTTP status, even 500, is a successful result, while a refused connection, a non-web address
 * or a timeout is an error with no response.
 */
#include "host/net/qt_http_transport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTcpServer>

#include "host/lib/qt_clock.h"
#include "tests/host_net/canned_http_server.h"
#include "tests/host_net/run_in_loop.h"

namespace trovik::host::net {
namespace {

using namespace std::chrono_literals;
using testing::CannedHttpServer;

class QtHttpTransportTest : public ::testing::Test, private testing::WithQtApp {
 protected:
  // Folds a request that never finished into the same failed Result as a transport error, so a
  // test has one thing to check.
  Result<HttpResponse> send(HttpRequest request) {
    auto answer = testing::runInLoop(http.send(std::move(request)));
    if (!answer) return fail("the request did not finish");
    return std::move(*answer);
  }

  // Must be declared before http, which is constructed with it.
  QtClock clock;
  QtHttpTransport http{clock};
};

// Compares names without regard to case, as HTTP does, and returns the first match. An absent
// header and an empty one both give "".
std::string header(const HttpResponse& response, const std::string& name) {
  for (const auto& [key, value] : response.headers)
    if (QByteArray::fromStdString(key).toLower() == QByteArray::fromStdString(name).toLower())
      return value;
  return "";
}

TEST_F(QtHttpTransportTest, MethodHeadersAndBodyReachTheServerAndTheAnswerComesBack) {
  CannedHttpServer server({"201 Created", {"Content-Range: 0-0/1"}, R"([{"id":1}])", false});
  const auto answer = send(
      {"PATCH",
       server.url(QStringLiteral(R"(/rest/v1/profiles?id=eq.7&name=in.("a b"))")).toStdString(),
       {{"apikey", "anon-key"}, {"Content-Type", "application/json"}},
       R"({"show_on_global":true})",
       5s});
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->status, 201);
  EXPECT_EQ(answer->body, R"([{"id":1}])");
  EXPECT_EQ(header(*answer, "content-range"), "0-0/1");
  ASSERT_EQ(server.requests().size(), 1);
  const QByteArray request = server.requests().front();
  // The quotes and the space in the URL must arrive as %22 and %20, while the parentheses, "=" and
  // "&" stay as they are.
  EXPECT_TRUE(
      request.startsWith("PATCH /rest/v1/profiles?id=eq.7&name=in.(%22a%20b%22) HTTP/1.1\r\n"))
      << request.data();
  EXPECT_TRUE(request.contains("\r\napikey: anon-key\r\n")) << request.data();
  EXPECT_TRUE(request.contains("\r\nContent-Type: application/json\r\n")) << request.data();
  EXPECT_TRUE(request.endsWith("\r\n\r\n{\"show_on_global\":true}")) << request.data();
}

TEST_F(QtHttpTransportTest, ErrorStatusesAndRedirectsOfOtherMethodsAreResponses) {
  struct Case {
    QByteArray statusLine;
    const char* method;
    int status;
  };
  for (const Case& c :
       {Case{"400 Bad Request", "POST", 400}, Case{"401 Unauthorized", "GET", 401},
        Case{"404 Not Found", "DELETE", 404}, Case{"500 Internal Server Error", "POST", 500},
        Case{"307 Temporary Redirect", "POST", 307}}) {
    // Each answer carries a Location, but only the 307 gives it redirect meaning. Following it
    // would lead to another port, and the 307 and its body would not come back.
    CannedHttpServer server(
        {c.statusLine, {"Location: http://127.0.0.1:9/elsewhere"}, R"({"message":"no"})", false});
    const auto answer =
        send({c.method, server.url(QStringLiteral("/x")).toStdString(), {}, "", 5s});
    ASSERT_TRUE(answer) << c.statusLine.data() << ": " << answer.error();
    EXPECT_EQ(answer->status, c.status);
    EXPECT_EQ(answer->body, R"({"message":"no"})") << c.statusLine.data();
    EXPECT_EQ(server.requests().size(), 1) << c.statusLine.data();
  }
}

TEST_F(QtHttpTransportTest, NoAnswerIsAnError) {
  QTcpServer closed;
  closed.listen(QHostAddress::LocalHost, 0);
  // The port is read while still listening, since serverPort() gives 0 after close(). Closing then
  // leaves a port where nothing listens.
  const auto port = closed.serverPort();
  closed.close();
  const auto refused =
      send({"GET", QStringLiteral("http://127.0.0.1:%1/x").arg(port).toStdString(), {}, "", 5s});
  EXPECT_FALSE(refused);
  const auto notWeb = send({"GET", "file:///etc/passwd", {}, "", 5s});
  ASSERT_FALSE(notWeb);
  EXPECT_EQ(notWeb.error(), "not a web address");
}

// A server that takes the request and never answers: the request's own limit ends it.
TEST_F(QtHttpTransportTest, TheTimeoutEndsARequestWithoutAnAnswer) {
  CannedHttpServer server({"200 OK", {}, "", true});
  QElapsedTimer elapsed;
  elapsed.start();
  const auto answer =
      send({"GET", server.url(QStringLiteral("/slow")).toStdString(), {}, "", 200ms});
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "no answer in time");
  // The lower bound allows for a timer firing up to 10 ms early; the upper one shows that the 200
  // ms limit ended the wait.
  EXPECT_GE(elapsed.elapsed(), 190);
  EXPECT_LT(elapsed.elapsed(), 5000);
}

}  // namespace
}  // namespace trovik::host::net
