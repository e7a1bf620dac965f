#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/result.h"
#include "core/task.h"

namespace trovik {

// One open WebSocket. Destroying it closes the socket without calling onClosed.
class WebSocketConnection {
 public:
  virtual ~WebSocketConnection() = default;
  // Sends one text message; a socket that has closed drops it.
  virtual void send(std::string text) = 0;
};

struct WebSocketHandlers {
  // Each text message the server sends, in order, on the loop thread.
  std::function<void(const std::string& text)> onMessage;
  // The socket closed or failed after it had opened; called once.
  std::function<void()> onClosed;
};

// Opens WebSockets (the backend's realtime service). The host implements it with Qt
// WebSockets; tests script a server.
class WebSocketTransport {
 public:
  virtual ~WebSocketTransport() = default;
  // Resolves once the socket is open, or with the reason it could not be opened.
  virtual Task<Result<std::unique_ptr<WebSocketConnection>>> open(std::string url,
                                                                  WebSocketHandlers handlers) = 0;
};

}  // namespace trovik
