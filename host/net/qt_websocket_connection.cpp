#include "host/net/qt_websocket_connection.h"

#include <QWebSocket>

namespace trovik::host::net {

QtWebSocketConnection::QtWebSocketConnection(std::unique_ptr<QWebSocket> socket,
                                             WebSocketHandlers handlers)
    : socket_(socket.release()), shared_(std::make_shared<Shared>()) {
  shared_->handlers = std::move(handlers);
  // The slots hold the shared part, not `this`: a handler may destroy the connection, which
  // disconnects the slot it runs in, so each call keeps its own reference for its duration.
  auto shared = shared_;
  QObject::connect(socket_, &QWebSocket::textMessageReceived, [shared](const QString& text) {
    const auto keep = shared;  // NOLINT(performance-unnecessary-copy-initialization)
    if (!keep->closed && keep->handlers.onMessage) keep->handlers.onMessage(text.toStdString());
  });
  QObject::connect(socket_, &QWebSocket::disconnected, [shared] {
    const auto keep = shared;  // NOLINT(performance-unnecessary-copy-initialization)
    if (std::exchange(keep->closed, true)) return;
    if (keep->handlers.onClosed) keep->handlers.onClosed();
  });
}

// The socket may be emitting the signal that led here, so it is freed on the next loop turn.
QtWebSocketConnection::~QtWebSocketConnection() {
  shared_->closed = true;
  QObject::disconnect(socket_, nullptr, nullptr, nullptr);
  socket_->close();
  socket_->deleteLater();
}

void QtWebSocketConnection::send(std::string text) {
  if (shared_->closed || socket_->state() != QAbstractSocket::ConnectedState) return;
  socket_->sendTextMessage(QString::fromStdString(text));
}

}  // namespace trovik::host::net
