#include "host/net/qt_websocket_transport.h"

#include <QUrl>
#include <QWebSocket>

#include "core/one_shot.h"
#include "host/net/qt_websocket_connection.h"

namespace trovik::host::net {
namespace {

// Owns the socket while it opens: a socket that did not open (or whose opening was
// abandoned) is cut loose, aborted and freed later, as it may be emitting.
struct OpeningSocket {
  std::unique_ptr<QWebSocket> socket = std::make_unique<QWebSocket>();
  OpeningSocket() = default;
  OpeningSocket(const OpeningSocket&) = delete;
  OpeningSocket& operator=(const OpeningSocket&) = delete;
  ~OpeningSocket() {
    if (!socket) return;
    QObject::disconnect(socket.get(), nullptr, nullptr, nullptr);
    socket->abort();
    socket.release()->deleteLater();
  }
  // Hands the open socket over, without the signals of the opening.
  std::unique_ptr<QWebSocket> take() {
    QObject::disconnect(socket.get(), nullptr, nullptr, nullptr);
    return std::move(socket);
  }
};

}  // namespace

QtWebSocketTransport::QtWebSocketTransport(Clock& clock, Duration openLimit)
    : clock_(clock), openLimit_(openLimit) {}

Task<Result<std::unique_ptr<WebSocketConnection>>> QtWebSocketTransport::open(
    std::string url, WebSocketHandlers handlers) {
  const QUrl address(QString::fromStdString(url));
  if (!address.isValid() ||
      (address.scheme() != QStringLiteral("wss") && address.scheme() != QStringLiteral("ws")))
    co_return fail("not a WebSocket address");
  OpeningSocket opening;
  QWebSocket* socket = opening.socket.get();
  OneShot<Result<void>> opened;
  QObject::connect(socket, &QWebSocket::connected, [opened] { opened.set({}); });
  QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error),
                   [socket, opened] { opened.set(fail(socket->errorString().toStdString())); });
  QObject::connect(socket, &QWebSocket::disconnected,
                   [opened] { opened.set(fail("the socket closed while opening")); });
  socket->open(address);
  auto outcome = co_await opened.waitFor(clock_, openLimit_);
  if (!outcome) co_return fail("no answer in time");
  if (!*outcome) co_return fail(outcome->error());
  std::unique_ptr<WebSocketConnection> connection =
      std::make_unique<QtWebSocketConnection>(opening.take(), std::move(handlers));
  co_return std::move(connection);
}

}  // namespace trovik::host::net
