#pragma once

#include "core/clock.h"
#include "core/websocket_transport.h"

namespace trovik::host::net {

// WebSockets over Qt WebSockets. Opening ends with the socket open, with the reason it
// failed, or after `openLimit` without an answer. Messages and the close arrive on the
// thread that opened the socket (the main thread).
class QtWebSocketTransport final : public WebSocketTransport {
 public:
  explicit QtWebSocketTransport(Clock& clock, Duration openLimit = Duration(15000));

  Task<Result<std::unique_ptr<WebSocketConnection>>> open(std::string url,
                                                          WebSocketHandlers handlers) override;

 private:
  Clock& clock_;
  Duration openLimit_;
};

}  // namespace trovik::host::net
