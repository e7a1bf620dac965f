#pragma once

#include <memory>

#include "core/websocket_transport.h"

class QWebSocket;

namespace trovik::host::net {

// An open Qt WebSocket handed to the core: text messages go to the handlers in order and
// the close is reported once. Destroying it closes the socket without reporting the close;
// the handlers may destroy it from inside a call.
class QtWebSocketConnection final : public WebSocketConnection {
 public:
  QtWebSocketConnection(std::unique_ptr<QWebSocket> socket, WebSocketHandlers handlers);
  ~QtWebSocketConnection() override;
  QtWebSocketConnection(const QtWebSocketConnection&) = delete;
  QtWebSocketConnection& operator=(const QtWebSocketConnection&) = delete;

  void send(std::string text) override;

 private:
  struct Shared {
    WebSocketHandlers handlers;
    bool closed = false;
  };
  QWebSocket* socket_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace trovik::host::net
