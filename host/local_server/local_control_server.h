#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include "core/host_commands.h"
#include "core/log.h"

namespace trovik::local {

struct ServerOptions {
  std::string address = "127.0.0.1";
  std::uint16_t port = 8787;  // 0 takes any free port
  int backlog = 128;
  std::chrono::milliseconds commandWait{6000};  // how long a command waits for the page
  std::chrono::milliseconds bindRetry{2000};
  std::chrono::milliseconds idleLimit{10000};      // a client silent this long is dropped
  std::size_t bodyLimit = std::size_t{64} * 1024;  // larger bodies answer 413 unread
};

// Pushes a host event to the page. Called on request threads; the host forwards it to the
// page's thread.
using EventSink = std::function<void(const std::string& event, const Json& payload)>;
// Monotonic milliseconds: the age of the published state is measured on it.
using SteadyNow = std::function<std::int64_t()>;
std::int64_t realSteadyNow();

// JSON text as sent: texts that are not valid UTF-8 are repaired, never a reason to fail.
std::string jsonText(const Json& value);

struct HttpAnswer {
  unsigned status = 200;
  std::optional<std::string> body;  // JSON text; none: no body (204)
  HttpAnswer(unsigned s, std::optional<std::string> b) : status(s), body(std::move(b)) {}
  HttpAnswer(unsigned s, const Json& b) : status(s), body(jsonText(b)) {}
  Json json() const { return body ? Json::parse(*body) : Json(); }
};

inline constexpr const char* EVENT_LOCAL_COMMAND = "local:command";

// The loopback HTTP server that lets scripts read the rig's state and send it commands.
// It never touches the rig: commands go to the page as "local:command" events and come back
// through commandResult(). One listener thread and one thread per connection; the token, the
// published state and the pending commands each have a lock held only for a read or a
// replacement, never across the wait for the page or an emit.
class LocalControlServer {
 public:
  LocalControlServer(ServerOptions options, EventSink sink, Logger& log,
                     SteadyNow now = realSteadyNow);
  LocalControlServer(const LocalControlServer&) = delete;
  LocalControlServer& operator=(const LocalControlServer&) = delete;
  ~LocalControlServer();

  // Starts the listener thread; binding is retried in the background until it succeeds.
  void start();
  // Closes the listener and every connection, releases waiting commands, joins the threads.
  void stop();
  // The bound port once listening (useful with port 0), after waitUntilListening.
  bool waitUntilListening(std::chrono::milliseconds limit);
  std::uint16_t port() const { return boundPort_.load(); }

  // The four operations behind the host commands.
  void configure(std::string token);
  void publishState(bool enabled, const Json& state, std::string updatedAt);
  std::uint64_t callCount() const { return callCount_.load(); }
  void commandResult(const std::string& id, Json result);

  // Answers one request (what a connection thread does with each parsed request).
  HttpAnswer handle(std::string_view method, std::string_view target, std::string_view body);

 private:
  struct Reply {
    std::mutex m;
    std::condition_variable cv;
    std::optional<Json> value;
    bool released = false;
  };
  struct Published {
    bool enabled = false;
    std::optional<std::string> stateText;  // serialised once per publication; none: no state
    std::string updatedAt;
    std::optional<std::int64_t> at;
  };

  std::string stateObject();
  HttpAnswer runCommand(std::string_view body);
  bool tokenMatches(const std::string& token);
  void listenLoop();
  void serveConnection(int fd);

  const ServerOptions options_;
  const EventSink sink_;
  Logger& log_;
  const SteadyNow now_;

  std::mutex tokenLock_;
  std::string token_;
  std::mutex publishedLock_;
  Published published_;
  std::mutex pendingLock_;
  std::map<std::string, std::shared_ptr<Reply>> pending_;
  bool closing_ = false;  // guarded by pendingLock_
  std::atomic<std::uint64_t> callCount_{0};
  std::atomic<std::uint64_t> nextCommand_{1};

  // Lifetime of the threads.
  std::mutex lifeLock_;
  std::condition_variable lifeCv_;
  bool stopping_ = false;
  int listenFd_ = -1;
  std::set<int> connections_;
  std::atomic<std::uint16_t> boundPort_{0};
  std::thread listener_;
};

}  // namespace trovik::local
