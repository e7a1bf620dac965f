/*
 * Serves a local HTTP interface from a small thread pool and passes commands on to an event sink.
 * Requests enter through handle(): state is answered from the last publication, while a command
 * parks its callback in pending_ until commandResult() or its deadline takes it out.
 * publishState() replaces the publication and pushes it to the open event streams. Accepting,
 * retries and the periodic deadline check run on one strand, connections run on strands of their
 * own, and state shared between them sits behind separate mutexes. start() works once and stop()
 * is final: a later start() does nothing.
 */
#include "host/local_server/local_control_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/post.hpp>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <future>
#include <limits>
#include <system_error>
#include <tuple>

namespace trovik::local {
namespace asio = boost::asio;
using namespace std::chrono_literals;

namespace {

constexpr const char* NO_TOKEN = "bad or missing local token";
constexpr const char* NO_ACTION = "no action";
constexpr const char* NO_ANSWER =
    "the rig didn't answer (app not running, or the rig isn't connected)";

HttpAnswer error(unsigned status, const char* text) {
  return {status, Json{{"error", text}}};
}

// The one answer for a command without a result, used when its wait ends, when the server is
// closing and when the blocking handle() gives up.
HttpAnswer noAnswer() {
  return {504, Json{{"ok", false}, {"error", NO_ANSWER}}};
}

// Equal texts in a time that depends only on their lengths, so the token cannot be guessed
// byte by byte from response times.
bool constantTimeEquals(std::string_view a, std::string_view b) {
  // Runs over the longer text, with zeros standing in for the missing bytes, so a length mismatch
  // does not end the loop early.
  const std::size_t n = std::max(a.size(), b.size());
  // A length difference sets a bit that the later ORs can never clear. Without it "ab" and "ab\0"
  // would compare equal, since the padding is zero too.
  unsigned diff = a.size() == b.size() ? 0U : 1U;
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0U;
    const auto y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0U;
    diff |= x ^ y;
  }
  return diff == 0;
}

std::string errnoText(int err) {
  // Copied into a string at once, because strerror may reuse its buffer on a later call.
  return std::strerror(err);
}

// Why a listener could not be made: the system's error number (0: no system error) and text.
struct BindFailure {
  int err;
  std::string text;
};

// A listening socket on address:port, or the reason it could not be made.
Result<int, BindFailure> bindListener(const ServerOptions& o) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(o.port);
  // Accepts dotted IPv4 text only: a name such as "localhost" is not resolved and fails here, with
  // error number 0.
  if (::inet_pton(AF_INET, o.address.c_str(), &addr.sin_addr) != 1)
    return fail(BindFailure{0, "invalid address"});
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(BindFailure{errno, errnoText(errno)});
  // SO_REUSEADDR lets a restarted program bind again while old connections on the port are still
  // in TIME_WAIT.
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(fd, o.backlog) != 0) {
    // Saved before close(), which may overwrite errno; tryBind() needs the real number to
    // recognise EADDRINUSE.
    const int err = errno;
    ::close(fd);
    return fail(BindFailure{err, errnoText(err)});
  }
  return fd;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  // The size check must come first: this form of std::equal reads as many characters from b as a
  // has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower is undefined for negative values other than EOF, which a plain char above 127
           // can be; hence the casts.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The soft limit of open descriptors. An unlimited or unreadable limit becomes the largest size_t,
// so callers can compare and subtract without a special case.
std::size_t descriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return std::numeric_limits<std::size_t>::max();
  return static_cast<std::size_t>(limit.rlim_cur);
}

// Asks the system for the port, since with port 0 in the options only the kernel knows which one
// it picked.
std::uint16_t localPort(int fd) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  return ntohs(addr.sin_port);
}

}  // namespace

std::size_t streamRoom(std::size_t wanted) {
  const std::size_t limit = descriptorLimit();
  // With a limit of 1024, 1024 - 512 leaves room for 512 streams even if 4096 are wanted. At a
  // limit of 512 or below the result is 0; the comparison keeps the unsigned subtraction from
  // wrapping.
  return std::min(wanted, limit > RESERVED_DESCRIPTORS ? limit - RESERVED_DESCRIPTORS : 0);
}

std::size_t raiseDescriptorLimit(std::size_t streams) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return descriptorLimit();
  const auto wanted = static_cast<rlim_t>(streams + RESERVED_DESCRIPTORS);
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
    // Only ever raises the soft limit. For 4096 streams 4608 are wanted; with a soft limit of 1024
    // and a hard limit of 4096 it becomes 4096, which streamRoom() then turns into 3584 streams.
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &limit);  // refused: the streams stay within the old limit
  }
  // Read again rather than assumed, so a refused change reports the limit really in force.
  return descriptorLimit();
}

std::string jsonText(const Json& value) {
  // Compact output on a single line. Invalid UTF-8 is replaced by U+FFFD; the default handler
  // would throw, and one bad byte in a state would then stop its publication.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Milliseconds on a clock that never jumps when the wall time is set. The start point is
// arbitrary, so only differences and deadlines built from it mean anything.
std::int64_t realSteadyNow() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The acceptor and both timers are built on control_, so their handlers never overlap, although
// several threads run io_. The members' declaration order in the class matters: io_ has to exist
// before the strand, and the strand before the objects using it.
LocalControlServer::LocalControlServer(ServerOptions options, EventSink sink, Logger& log,
                                       SteadyNow now)
    : options_(std::move(options)),
      sink_(std::move(sink)),
      log_(log),
      now_(std::move(now)),
      control_(asio::make_strand(io_)),
      acceptor_(control_),
      retryTimer_(control_),
      deadlineTimer_(control_) {
  // The hooks capture this, so no connection may call one once the server is gone. stop() joins
  // the threads before the members are destroyed.
  hooks_.handle = [this](std::string_view method, std::string_view target, std::string_view body,
                         AnswerCallback done) { handle(method, target, body, std::move(done)); };
  hooks_.tooLarge = [this](std::string_view method, std::string_view target) {
    return tooLarge(method, target);
  };
  hooks_.badRequest = [] { return error(400, "bad request"); };
  hooks_.hostAllowed = [this](std::string_view host) { return hostAllowed(host); };
  hooks_.badHost = [] { return error(400, "unknown host"); };
  hooks_.closed = [this](HttpConnection* connection) { forget(connection); };
  hooks_.openStream = [this](HttpConnection* connection) { return openStream(connection); };
  hooks_.streamsFull = [] { return error(503, "too many event streams"); };
  hooks_.now = now_;
  hooks_.bodyLimit = options_.bodyLimit;
  hooks_.requestLimit = options_.requestLimit;
  hooks_.streamGap = options_.streamGap;
  hooks_.streamKeepAlive = options_.streamKeepAlive;
  hooks_.streamWriteLimit = options_.streamWriteLimit;
}

LocalControlServer::~LocalControlServer() {
  // Destructors are noexcept by default: an exception leaving stop() here would terminate the
  // program.
  try {
    stop();
  } catch (const std::exception& e) {  // a lock or a thread that failed; nothing more to do
    log_.log(std::string("local server: stopping failed: ") + e.what());
  }
}

// Replaces the token for later commands. An empty one makes tokenMatches() refuse every command,
// which is also the state before the first call.
void LocalControlServer::configure(std::string token) {
  std::lock_guard lock(tokenLock_);
  token_ = std::move(token);
}

void LocalControlServer::publishState(bool enabled, const Json& state, std::string updatedAt) {
  // Readers may poll as often as they like: the state is serialised here, once.
  std::optional<std::string> text;
  // A null state leaves the text unset, and stateTexts() then reports offline even when enabled is
  // true.
  if (!state.is_null()) text = jsonText(state);
  const std::int64_t at = now_();
  {
    std::lock_guard lock(publishedLock_);
    published_ = Published{enabled, std::move(text), std::move(updatedAt), at};
  }
  // Called after publishedLock_ is released, because stateTexts() takes that lock again and it is
  // not recursive.
  broadcastState();
}

// Whoever removes the entry under the lock owns the callback, so a result racing with
// expireCommands() still leads to one answer. The callback runs after the lock is released and may
// therefore call back into the server.
void LocalControlServer::commandResult(const std::string& id, const Json& result) {
  AnswerCallback done;
  {
    std::lock_guard lock(pendingLock_);
    auto it = pending_.find(id);
    if (it == pending_.end()) return;  // answered too late, or never asked: dropped
    done = std::move(it->second.done);
    pending_.erase(it);
  }
  done(HttpAnswer{200, result});
}

std::string LocalControlServer::stateObject() {
  return stateTexts(false).first;
}

// Builds the full text and, if asked, a key that leaves out updated_at. Two publications of the
// same state at different times thus give equal keys, and a stream can tell that nothing changed.
std::pair<std::string, std::string> LocalControlServer::stateTexts(bool withKey) {
  const std::int64_t now = now_();
  std::lock_guard lock(publishedLock_);
  const Published& p = published_;
  // Online while the last publication is at most 9 whole seconds old.
  const bool fresh = p.at && (now - *p.at) / 1000 <= 9;
  const bool online = fresh && p.enabled && p.stateText;
  std::string head = R"({"online":)";
  head += online ? "true" : "false";
  head += R"(,"remote_enabled":)";
  head += p.enabled ? "true" : "false";
  std::string tail = R"(,"state":)";
  tail += online ? *p.stateText : "null";
  tail += "}";
  std::string text = head + R"(,"updated_at":)";
  text += p.updatedAt.empty() ? "null" : jsonText(Json(p.updatedAt));
  text += tail;
  return {std::move(text), withKey ? head + tail : std::string()};
}

StreamEvent LocalControlServer::streamEvent() {
  auto [text, key] = stateTexts(true);
  // Shared pointers, so that all streams can refer to the same two strings instead of each getting
  // a copy.
  return {std::make_shared<const std::string>(std::move(key)),
          std::make_shared<const std::string>(std::move(text))};
}

void LocalControlServer::broadcastState() {
  {
    std::lock_guard lock(connectionsLock_);
    // Skips building the texts when nobody listens, as this also runs on every periodic deadline
    // check.
    if (streams_.empty()) return;
  }
  // Built once for every stream; each sends it only if it differs from what it sent last.
  const std::int64_t now = now_();
  // Built with connectionsLock_ released, so that it is never held together with publishedLock_.
  // Streams that close meanwhile are simply no longer in the set below.
  const StreamEvent event = streamEvent();
  std::lock_guard lock(connectionsLock_);
  for (HttpConnection* stream : streams_)
    if (auto it = connections_.find(stream); it != connections_.end())
      it->second->pushEvent(event, now);
}

std::optional<StreamEvent> LocalControlServer::openStream(HttpConnection* connection) {
  {
    std::lock_guard lock(connectionsLock_);
    // The map also lacks a connection that admit() has dropped to make room.
    if (!connections_.contains(connection)) return std::nullopt;  // closed by stop()
    // Evaluated at each opening, so a changed descriptor limit counts from the next stream on.
    if (streams_.size() >= streamRoom(options_.maxStreams)) return std::nullopt;
    // From here on the connection no longer counts towards maxConnections, since admit() subtracts
    // the streams.
    streams_.insert(connection);
  }
  // Read after joining the streams: a publication in between reaches the stream as an event.
  return streamEvent();
}

HttpAnswer LocalControlServer::overlay() const {
  if (options_.overlayPage.empty()) return error(404, "not found");
  HttpAnswer answer{200, std::optional<std::string>(options_.overlayPage)};
  answer.contentType = "text/html; charset=utf-8";
  // The page is self-contained: its inline script and styles, and the event stream of this
  // server. Nothing from another origin may load.
  answer.headers = {
      {"Content-Security-Policy",
       "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
       "connect-src 'self'; img-src 'self' data:; base-uri 'none'; form-action 'none'"},
      {"X-Content-Type-Options", "nosniff"},
      {"Cache-Control", "no-cache"},
  };
  return answer;
}

bool LocalControlServer::hostAllowed(std::string_view host) const {
  const std::string port = ":" + std::to_string(boundPort_.load());
  if (!host.ends_with(port)) return false;
  const std::string_view name = host.substr(0, host.size() - port.size());
  return name == "127.0.0.1" || equalsIgnoringCase(name, "localhost");
}

bool LocalControlServer::tokenMatches(const std::string& token) {
  std::lock_guard lock(tokenLock_);
  // The empty check comes first, because a missing token in a request arrives here as an empty
  // string and would otherwise equal an unset one.
  return !token_.empty() && constantTimeEquals(token, token_);
}

void LocalControlServer::runCommand(std::string_view body, AnswerCallback done) {
  callCount_.fetch_add(1);  // refused calls count too
  // Unparsable text yields a discarded value instead of an exception. It is not an object, so each
  // member lookup gives null and the request ends as 401, like one without a token.
  const Json request = Json::parse(body, nullptr, /*allow_exceptions=*/false);
  const bool isObject = request.is_object();
  const auto member = [&](const char* name) -> const Json* {
    if (!isObject) return nullptr;
    auto it = request.find(name);
    return it == request.end() ? nullptr : &*it;
  };
  const Json* token = member("token");
  // Checked before the action, so a caller without the token learns nothing about the rest of its
  // request. A token that is not a string, such as 123, counts as empty.
  if (!tokenMatches(token && token->is_string() ? token->get<std::string>() : std::string()))
    return done(error(401, NO_TOKEN));
  const Json* action = member("action");
  if (!action || !action->is_string() || action->get<std::string>().empty())
    return done(error(400, NO_ACTION));
  const Json* args = member("args");

  // Ids run "c1", "c2" and so on. The atomic counter keeps them distinct when two pool threads
  // take commands at once.
  const std::string id = "c" + std::to_string(nextCommand_.fetch_add(1));
  {
    std::lock_guard lock(pendingLock_);
    // Tested under the same lock that stop() sets it with: a command is either registered before
    // and expired by stop(), or refused here. None is left waiting.
    if (closing_) return done(noAnswer());
    // Registered before the event goes out, since the result may come back before sink_ returns,
    // and commandResult() drops ids it does not find.
    pending_.emplace(id, Pending{std::move(done), now_() + options_.commandWait.count()});
  }
  try {
    // Emitted without pendingLock_, so a sink that calls commandResult() directly does not lock it
    // twice.
    sink_(EVENT_LOCAL_COMMAND,
          Json{{"id", id}, {"action", *action}, {"args", args ? *args : Json::object()}});
  } catch (const std::exception& e) {  // the wait then runs out
    log_.log(std::string("local server: could not emit a command: ") + e.what());
  }
}

// Collects the due callbacks under the lock and calls them after it. With a wait of 6000 ms, a
// command taken at 10000 expires at the first check whose clock reads 16000 or more. With all set,
// now is irrelevant.
void LocalControlServer::expireCommands(std::int64_t now, bool all) {
  std::vector<AnswerCallback> expired;
  {
    std::lock_guard lock(pendingLock_);
    for (auto it = pending_.begin(); it != pending_.end();) {
      if (all || it->second.deadline <= now) {
        expired.push_back(std::move(it->second.done));
        it = pending_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& done : expired) done(noAnswer());
}

// Must name the same routes that handle() counts: an oversized request is answered by tooLarge()
// and would otherwise be missing from the count.
bool LocalControlServer::countsAsCall(std::string_view method, std::string_view target) const {
  const std::string_view path = target.substr(0, target.find('?'));
  return (method == "GET" && (path == "/state" || path == "/events")) ||
         (method == "POST" && path == "/command");
}

void LocalControlServer::handle(std::string_view method, std::string_view target,
                                std::string_view body, AnswerCallback done) {
  // The query is cut off for routing: "/state?t=1" becomes "/state". Without a '?' find returns
  // npos and the whole target stays.
  const std::string_view path = target.substr(0, target.find('?'));
  if (method == "OPTIONS") return done({204, std::nullopt});
  if (method == "GET" && path == "/state") {
    callCount_.fetch_add(1);
    return done({200, std::optional<std::string>(stateObject())});
  }
  if (method == "POST" && path == "/command") return runCommand(body, std::move(done));
  if (method == "GET" && path == "/events") {
    callCount_.fetch_add(1);  // one call per stream opened, not per event
    HttpAnswer stream{200, std::nullopt};
    // Only marks the answer as a stream. The connection joins streams_ later, in openStream(),
    // where the bound is checked.
    stream.eventStream = true;
    return done(std::move(stream));
  }
  if (method == "GET" && path == "/overlay") return done(overlay());
  done(error(404, "not found"));
}

HttpAnswer LocalControlServer::handle(std::string_view method, std::string_view target,
                                      std::string_view body) {
  // Shared with the callback, because a command may be answered after this function has given up;
  // the promise must still exist then.
  auto promise = std::make_shared<std::promise<HttpAnswer>>();
  std::future<HttpAnswer> answer = promise->get_future();
  handle(method, target, body, [promise](HttpAnswer a) { promise->set_value(std::move(a)); });
  // The extra second lets the periodic check expire the command first, so its own answer normally
  // arrives before this wait ends.
  if (answer.wait_for(options_.commandWait + 1s) == std::future_status::ready) return answer.get();
  return noAnswer();
}

HttpAnswer LocalControlServer::tooLarge(std::string_view method, std::string_view target) {
  if (countsAsCall(method, target)) callCount_.fetch_add(1);
  return error(413, "request body too large");
}

void LocalControlServer::start() {
  std::lock_guard lock(lifeLock_);
  // Since stopping_ is never reset, a stopped server stays stopped.
  if (started_ || stopping_) return;
  started_ = true;
  // Keeps io_.run() from returning while no handler is waiting; stop() releases it.
  work_.emplace(io_.get_executor());
  // Queued before any thread exists; the first one to enter run() picks it up.
  asio::post(control_, [this] {
    tryBind();
    scheduleDeadlineCheck();
  });
  for (int i = 0; i < std::max(1, options_.threads); ++i) {
    try {
      threads_.emplace_back([this] {
        // An exception from a handler leaves run(), which may be entered again without a restart.
        // A normal return means the context was stopped or ran out of work, and the thread ends.
        for (;;) {
          try {
            io_.run();
            return;
          } catch (const std::exception& e) {  // one failed request never ends the server
            log_.log(std::string("local server: ") + e.what());
          }
        }
      });
    } catch (const std::system_error& e) {
      log_.log(std::string("local server: could not start a thread: ") + e.what());
    }
  }
}

bool LocalControlServer::waitUntilListening(std::chrono::milliseconds limit) {
  std::unique_lock lock(lifeLock_);
  // stop() also wakes the waiter, so a caller does not sit out the full limit for a server that
  // will not listen.
  return lifeCv_.wait_for(lock, limit, [&] { return boundPort_.load() != 0 || stopping_; }) &&
         boundPort_.load() != 0;
}

void LocalControlServer::tryBind() {
  Result<int, BindFailure> fd = bindListener(options_);
  if (fd) {
    boost::system::error_code ec;
    // On success the acceptor owns the descriptor and closes it; on failure it is still ours to
    // close.
    acceptor_.assign(asio::ip::tcp::v4(), *fd, ec);
    if (!ec) {
      // The port is set under lifeLock_ so that waitUntilListening() cannot miss the notification
      // between testing its condition and going to sleep.
      std::lock_guard lock(lifeLock_);
      boundPort_ = localPort(*fd);
      listenState_ = ListenState::Listening;
      lifeCv_.notify_all();
    } else {
      ::close(*fd);
      fd = fail(BindFailure{0, ec.message()});
    }
  }
  if (!fd) {
    // Shown in the window, where the user can see that another program holds the port.
    listenState_ = fd.error().err == EADDRINUSE ? ListenState::PortInUse : ListenState::Failed;
    log_.log("local server: could not bind " + options_.address + ":" +
             std::to_string(options_.port) + ": " + fd.error().text);
    // The same timer later serves failed accepts. The two uses do not meet, as accepting begins
    // only after a bind has succeeded.
    retryTimer_.expires_after(options_.bindRetry);
    retryTimer_.async_wait([this](boost::system::error_code ec) {
      if (!ec) tryBind();
    });
    return;
  }
  acceptNext();
}

void LocalControlServer::acceptNext() {
  // Each connection gets a strand of its own: its handlers never run at once, and different
  // connections run on the pool's threads in parallel.
  acceptor_.async_accept(asio::make_strand(io_),
                         asio::bind_executor(control_, [this](boost::system::error_code ec,
                                                              asio::ip::tcp::socket socket) {
                           // The is_open test also covers an accept that had already succeeded and
                           // was queued when stop() closed the acceptor.
                           if (ec == asio::error::operation_aborted || !acceptor_.is_open()) return;
                           if (!ec) {
                             admit(std::move(socket));
                             return acceptNext();
                           }
                           // Out of descriptors, for example: the connection stays queued; try
                           // again later rather than at once, which would spin.
                           log_.log("local server: could not accept a connection: " + ec.message());
                           retryTimer_.expires_after(options_.acceptRetry);
                           retryTimer_.async_wait([this](boost::system::error_code waitEc) {
                             if (!waitEc) acceptNext();
                           });
                         }));
}

void LocalControlServer::admit(asio::ip::tcp::socket socket) {
  std::shared_ptr<HttpConnection> connection;
  {
    std::lock_guard lock(connectionsLock_);
    // Streams have their own bound (checked when one opens) and leave this one free.
    if (connections_.size() - streams_.size() >= options_.maxConnections) {
      // Full: a connection still reading a request makes room, one that has never finished a
      // request before it, the one waiting longest first. Normal clients send theirs at once
      // and are not chosen; when every connection is busy with a command, the newcomer is
      // closed instead.
      const auto rank = [](const auto& entry) {
        const std::int64_t since = entry.second->readingSince();
        // Tuples compare left to right and false sorts before true. A connection reading since
        // 5000 that was answered before ranks behind one reading since 7000 that never was, so the
        // second is dropped.
        return std::tuple(since == HttpConnection::NEVER, entry.second->answeredBefore(), since);
      };
      auto oldest =
          std::min_element(connections_.begin(), connections_.end(),
                           [&](const auto& a, const auto& b) { return rank(a) < rank(b); });
      // If even the lowest rank is not reading, no connection is, and there is nobody to displace.
      if (oldest->second->readingSince() == HttpConnection::NEVER) {
        boost::system::error_code ignored;
        socket.close(ignored);
        return;
      }
      oldest->second->abort();
      // Both containers are always cleaned together: streams_ must stay a subset of connections_,
      // or the unsigned subtraction above could wrap.
      streams_.erase(oldest->first);
      connections_.erase(oldest);  // counted out now; its socket closes on its strand
    }
    connection = std::make_shared<HttpConnection>(std::move(socket), hooks_);
    connections_.emplace(connection.get(), connection);
  }
  // Started after the lock is released, because the closed and openStream hooks take
  // connectionsLock_ themselves.
  connection->start();
}

// The pointer serves only as a key and is not dereferenced, as the first erase may destroy the
// connection. For one that admit() has already removed, both erases do nothing.
void LocalControlServer::forget(HttpConnection* connection) {
  std::lock_guard lock(connectionsLock_);
  connections_.erase(connection);
  streams_.erase(connection);
  connectionsCv_.notify_all();
}

std::size_t LocalControlServer::connectionCount() {
  std::lock_guard lock(connectionsLock_);
  return connections_.size();
}

std::size_t LocalControlServer::streamCount() {
  std::lock_guard lock(connectionsLock_);
  return streams_.size();
}

bool LocalControlServer::streamsIdle() {
  std::lock_guard lock(connectionsLock_);
  return std::all_of(streams_.begin(), streams_.end(), [&](HttpConnection* stream) {
    auto it = connections_.find(stream);
    return it == connections_.end() || it->second->streamIdle();
  });
}

void LocalControlServer::scheduleDeadlineCheck() {
  deadlineTimer_.expires_after(options_.deadlineCheck);
  deadlineTimer_.async_wait([this](boost::system::error_code ec) {
    if (ec) return;
    applyDeadlines();
    scheduleDeadlineCheck();
  });
}

void LocalControlServer::applyDeadlines() {
  const std::int64_t now = now_();
  expireCommands(now, false);
  // Has to run before the lock below, which it takes itself.
  broadcastState();  // the state turns offline when publications stop
  std::lock_guard lock(connectionsLock_);
  for (auto& [raw, connection] : connections_) {
    if (connection->deadline() <= now) connection->expireIfDue();
    connection->tickStream(now);
  }
}

void LocalControlServer::checkDeadlines() {
  // Without threads nobody would run the posted task and the wait would never end, so only the
  // commands are expired, on the caller's thread.
  if (threads_.empty()) return expireCommands(now_(), false);
  std::promise<void> done;
  asio::post(control_, [&] {
    applyDeadlines();
    done.set_value();
  });
  // Blocks until the task is done, which is what allows the lambda to capture the local promise by
  // reference.
  done.get_future().wait();
}

void LocalControlServer::stop() {
  {
    std::lock_guard lock(lifeLock_);
    // Lets the destructor follow an explicit stop() without doing the work twice.
    if (stopping_) return;
    stopping_ = true;
    lifeCv_.notify_all();
  }
  {
    std::lock_guard lock(pendingLock_);
    closing_ = true;
  }
  expireCommands(0, /*all=*/true);  // waiting commands answer at once
  if (!threads_.empty()) {
    std::promise<void> closed;
    // Posted to the strand because the acceptor and timers are used there and are not made for
    // concurrent calls from another thread.
    asio::post(control_, [&] {
      boost::system::error_code ignored;
      acceptor_.close(ignored);
      retryTimer_.cancel();
      deadlineTimer_.cancel();
      std::lock_guard lock(connectionsLock_);
      // Runs with connectionsLock_ held, so abort() must not call the closed hook directly:
      // forget() would lock the same mutex again.
      for (auto& [raw, connection] : connections_) connection->abort();
      closed.set_value();
    });
    closed.get_future().wait();
  }
  work_.reset();
  {
    // Let the posted closes run, then end the threads.
    std::unique_lock lock(connectionsLock_);
    // forget() signals each removal. The limit keeps a connection that does not finish from
    // holding up the shutdown for more than two seconds.
    connectionsCv_.wait_for(lock, 2s, [&] { return connections_.empty(); });
  }
  io_.stop();
  // stop() must not be called from a pool thread, which would then try to join itself.
  for (auto& t : threads_) t.join();
  threads_.clear();
  std::lock_guard lock(connectionsLock_);
  // Connections left after the wait are released here, while io_ still exists. It is declared
  // after connections_ and so destroyed before it, and their sockets must not outlive it.
  connections_.clear();
  streams_.clear();
}

}  // namespace trovik::local
