#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/host_commands.h"
#include "core/log.h"
#include "host/local_server/http_answer.h"
#include "host/local_server/http_connection.h"

namespace trovik::local {

struct ServerOptions {
  std::string address = "127.0.0.1";
  std::uint16_t port = 8787;  // 0 takes any free port
  int backlog = 128;
  std::chrono::milliseconds commandWait{6000};  // how long a command waits for the page
  std::chrono::milliseconds bindRetry{2000};
  std::chrono::milliseconds requestLimit{10000};   // headers and body of a request, in total
  std::chrono::milliseconds acceptRetry{500};      // pause after a failed accept (out of fds)
  std::chrono::milliseconds deadlineCheck{100};    // how often deadlines are looked at
  std::size_t maxConnections = 64;                 // connections reading or answering requests
  std::size_t bodyLimit = std::size_t{64} * 1024;  // larger bodies answer 413 unread
  int threads = 2;                                 // the fixed pool; no thread per connection
  // Event streams (GET /events) have a bound of their own and leave the request bound once
  // streaming, so idle streams never take the room of /state and /command callers; a stream
  // asked for beyond it answers 503. An idle stream holds no thread and a few kilobytes (the
  // README has the measured figure), so the bound is high enough that one local program
  // cannot take every stream from the overlays; it shrinks when the process may not open
  // that many descriptors (streamRoom).
  std::size_t maxStreams = 4096;
  std::chrono::milliseconds streamGap{100};          // at most 10 events a second per client
  std::chrono::milliseconds streamKeepAlive{15000};  // a comment line keeps proxies open
  std::chrono::milliseconds streamWriteLimit{5000};  // a client that reads slower is dropped
  // The stream overlay page (GET /overlay); empty: the path answers 404.
  std::string overlayPage = {};
};

// Pushes a host event to the page. Called on the server's threads; the host forwards it to
// the page's thread.
using EventSink = std::function<void(const std::string& event, const Json& payload)>;

inline constexpr const char* EVENT_LOCAL_COMMAND = "local:command";

// Where the listener stands: still trying, listening, or kept off by another program.
enum class ListenState { Starting, Listening, PortInUse, Failed };

// Descriptors left for the rest of the program (the web engine, D-Bus, the rig link, the
// request connections): event streams never take the last of them.
inline constexpr std::size_t RESERVED_DESCRIPTORS = 512;
// How many of `wanted` streams the descriptor limit leaves room for.
std::size_t streamRoom(std::size_t wanted);
// Raises the soft limit of open descriptors (at most to the hard limit) so that `streams`
// streams fit beside the reserve; the limit it ends with.
std::size_t raiseDescriptorLimit(std::size_t streams);

// The loopback HTTP server that lets scripts read the rig's state and send it commands.
// It never touches the rig: commands go to the page as "local:command" events and come back
// through commandResult(). A fixed pool of threads serves every connection asynchronously; at
// most maxConnections are open (when full, the connection that has waited longest for an
// unfinished request makes room), each request has one deadline for all its bytes, and a
// command waiting for the page holds no thread. The token, the published state and the
// pending commands each have a lock held only for a read or a replacement, never across the
// wait for the page or an emit. Deadlines are measured on the injected clock.
//
// GET /events streams the state object as server-sent events: one at once, then one whenever
// it changes (its publication time aside), coalesced to at most one per streamGap.
class LocalControlServer {
 public:
  LocalControlServer(ServerOptions options, EventSink sink, Logger& log,
                     SteadyNow now = realSteadyNow);
  LocalControlServer(const LocalControlServer&) = delete;
  LocalControlServer& operator=(const LocalControlServer&) = delete;
  ~LocalControlServer();

  // Starts the threads; binding is retried in the background until it succeeds. A thread
  // that cannot be created is logged; the program goes on (without the server if none).
  void start();
  // Closes the listener and every connection, answers waiting commands, joins the threads.
  void stop();
  // The bound port once listening (useful with port 0), after waitUntilListening.
  bool waitUntilListening(std::chrono::milliseconds limit);
  std::uint16_t port() const { return boundPort_.load(); }
  ListenState listenState() const { return listenState_.load(); }
  // The Host header of a request is one of the loopback names with the bound port: a page
  // of another site whose name was made to resolve to 127.0.0.1 sends its own name.
  bool hostAllowed(std::string_view host) const;
  // Open client connections, event streams included.
  std::size_t connectionCount();
  // Open event streams.
  std::size_t streamCount();
  // No event stream has a write in flight.
  bool streamsIdle();
  // Applies every deadline due on the clock now, without waiting for the periodic check
  // (tests on a virtual clock). Not from the server's own threads.
  void checkDeadlines();

  // The four operations behind the host commands.
  void configure(std::string token);
  void publishState(bool enabled, const Json& state, std::string updatedAt);
  std::uint64_t callCount() const { return callCount_.load(); }
  void commandResult(const std::string& id, const Json& result);

  // Answers one request: at once, or for a command when the page answers or the wait ends.
  void handle(std::string_view method, std::string_view target, std::string_view body,
              AnswerCallback done);
  // The same for callers without a socket: blocks for the answer (at most the command wait).
  HttpAnswer handle(std::string_view method, std::string_view target, std::string_view body);

 private:
  struct Pending {
    AnswerCallback done;
    std::int64_t deadline;
  };
  struct Published {
    bool enabled = false;
    std::optional<std::string> stateText;  // serialised once per publication; none: no state
    std::string updatedAt;
    std::optional<std::int64_t> at;
  };

  // The state object, and the same without updated_at (whether the state changed), from one
  // reading of the publication.
  std::string stateObject();
  StreamEvent streamEvent();
  std::pair<std::string, std::string> stateTexts(bool withKey);
  void broadcastState();
  std::optional<StreamEvent> openStream(HttpConnection* connection);
  HttpAnswer overlay() const;
  void runCommand(std::string_view body, AnswerCallback done);
  bool tokenMatches(const std::string& token);
  bool countsAsCall(std::string_view method, std::string_view target) const;
  HttpAnswer tooLarge(std::string_view method, std::string_view target);
  void expireCommands(std::int64_t now, bool all);

  // On the control strand.
  void tryBind();
  void acceptNext();
  void admit(boost::asio::ip::tcp::socket socket);
  void scheduleDeadlineCheck();
  void applyDeadlines();
  void forget(HttpConnection* connection);

  const ServerOptions options_;
  const EventSink sink_;
  Logger& log_;
  const SteadyNow now_;
  ConnectionHooks hooks_;

  std::mutex tokenLock_;
  std::string token_;
  std::mutex publishedLock_;
  Published published_;
  std::mutex pendingLock_;
  std::map<std::string, Pending> pending_;
  bool closing_ = false;  // guarded by pendingLock_
  std::atomic<std::uint64_t> callCount_{0};
  std::atomic<std::uint64_t> nextCommand_{1};

  std::mutex connectionsLock_;
  std::condition_variable connectionsCv_;
  std::unordered_map<HttpConnection*, std::shared_ptr<HttpConnection>> connections_;
  std::unordered_set<HttpConnection*> streams_;  // the connections above that are streams

  // Lifetime. The I/O objects come after the context they belong to.
  std::mutex lifeLock_;
  std::condition_variable lifeCv_;
  bool started_ = false;
  bool stopping_ = false;
  std::atomic<std::uint16_t> boundPort_{0};
  std::atomic<ListenState> listenState_{ListenState::Starting};
  boost::asio::io_context io_;
  boost::asio::strand<boost::asio::io_context::executor_type> control_;
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::steady_timer retryTimer_;
  boost::asio::steady_timer deadlineTimer_;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_;
  std::vector<std::thread> threads_;
};

}  // namespace trovik::local
