#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "community/backend.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/task_set.h"
#include "core/websocket_transport.h"

namespace trovik::community {

// The realtime service over one Phoenix socket (protocol 1.0.0), opened when the first channel
// subscribes. A heartbeat every 25 s must be answered before the next one; a silent or closed
// socket is opened again with backoff and every live channel joins again.
class RealtimeClient {
 public:
  static constexpr Duration HEARTBEAT{25'000};
  // A join the server does not answer in this time counts as a lost connection.
  static constexpr Duration JOIN_TIMEOUT{10'000};
  // After the join reply, the change feed's "ready" message is awaited this long, then the
  // channel counts as joined anyway.
  static constexpr Duration FEED_WAIT{5'000};

  // `token` gives the token a join carries: the user's access token, or the anonymous key.
  RealtimeClient(Clock& clock, WebSocketTransport& transport, Logger& log, std::string socketUrl,
                 std::function<Task<std::string>()> token);
  ~RealtimeClient();
  RealtimeClient(const RealtimeClient&) = delete;
  RealtimeClient& operator=(const RealtimeClient&) = delete;

  std::unique_ptr<RealtimeChannel> channel(ChannelSpec spec);
  // Hands a new access token to every joined channel (the server checks rows with it).
  void pushToken(const std::string& token);

  // The delay before reconnect attempt n (0-based): 1 s, 2 s, 5 s, then 10 s.
  static Duration backoff(int attempt);

 private:
  class Channel;
  enum class Socket { Down, Opening, Open };

  void want(Channel& channel);
  void ensureOpen();
  Task<void> openSocket();
  Task<void> join(std::uint64_t channelId);
  void receive(std::uint64_t generation, const std::string& text);
  void closed(std::uint64_t generation);
  void dropSocket(const std::string& reason);
  void scheduleReconnect();
  void beat();
  void joined(Channel& channel);
  void refused(Channel& channel, const std::string& reason);
  void rejoinLater(Channel& channel);
  void send(const std::string& topic, const std::string& event, const Json& payload,
            const std::string& ref, const std::string& joinRef);
  std::string nextRef();
  Channel* find(std::uint64_t id) const;
  void forget(Channel& channel);

  Clock& clock_;
  WebSocketTransport& transport_;
  Logger& log_;
  std::string url_;
  std::function<Task<std::string>()> token_;
  std::unique_ptr<WebSocketConnection> socket_;
  Socket state_ = Socket::Down;
  std::uint64_t generation_ = 0;
  std::uint64_t nextChannelId_ = 1;
  std::uint64_t nextRef_ = 1;
  std::vector<Channel*> channels_;
  std::string heartbeatRef_;
  int failures_ = 0;
  Timer heartbeat_;
  Timer reconnect_;
  TaskSet tasks_;
};

}  // namespace trovik::community
