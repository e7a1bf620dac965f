#include "host/local_server/local_control_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <cstring>

#include "host/local_server/timed_socket.h"

namespace trovik::local {
namespace http = boost::beast::http;

namespace {

constexpr const char* NO_TOKEN = "bad or missing local token";
constexpr const char* NO_ACTION = "no action";
constexpr const char* NO_ANSWER =
    "the rig didn't answer (app not running, or the rig isn't connected)";

HttpAnswer error(unsigned status, const char* text) {
  return {status, Json{{"error", text}}};
}

// Equal texts in a time that depends only on their lengths, so the token cannot be guessed
// byte by byte from response times.
bool constantTimeEquals(std::string_view a, std::string_view b) {
  const std::size_t n = std::max(a.size(), b.size());
  unsigned diff = a.size() == b.size() ? 0U : 1U;
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0U;
    const auto y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0U;
    diff |= x ^ y;
  }
  return diff == 0;
}

std::string errnoText(int err) {
  return std::strerror(err);
}

// A listening socket on address:port, or the reason it could not be made.
Result<int> bindListener(const ServerOptions& o) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(o.port);
  if (::inet_pton(AF_INET, o.address.c_str(), &addr.sin_addr) != 1) return fail("invalid address");
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(errnoText(errno));
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(fd, o.backlog) != 0) {
    const int err = errno;
    ::close(fd);
    return fail(errnoText(err));
  }
  return fd;
}

std::uint16_t localPort(int fd) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  return ntohs(addr.sin_port);
}

http::response<http::string_body> toResponse(const HttpAnswer& answer, bool keepAlive) {
  http::response<http::string_body> res{static_cast<http::status>(answer.status), 11};
  res.set(http::field::access_control_allow_origin, "*");
  res.set(http::field::access_control_allow_headers, "content-type, x-local-token");
  res.set(http::field::access_control_allow_methods, "GET, POST, OPTIONS");
  if (answer.body) {
    res.set(http::field::content_type, "application/json");
    res.body() = *answer.body;
  }
  res.keep_alive(keepAlive);
  res.prepare_payload();
  return res;
}

}  // namespace

std::string jsonText(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::int64_t realSteadyNow() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

LocalControlServer::LocalControlServer(ServerOptions options, EventSink sink, Logger& log,
                                       SteadyNow now)
    : options_(std::move(options)), sink_(std::move(sink)), log_(log), now_(std::move(now)) {}

LocalControlServer::~LocalControlServer() {
  stop();
}

void LocalControlServer::configure(std::string token) {
  std::lock_guard lock(tokenLock_);
  token_ = std::move(token);
}

void LocalControlServer::publishState(bool enabled, const Json& state, std::string updatedAt) {
  // Readers may poll as often as they like: the state is serialised here, once.
  std::optional<std::string> text;
  if (!state.is_null()) text = jsonText(state);
  const std::int64_t at = now_();
  std::lock_guard lock(publishedLock_);
  published_ = Published{enabled, std::move(text), std::move(updatedAt), at};
}

void LocalControlServer::commandResult(const std::string& id, Json result) {
  std::shared_ptr<Reply> reply;
  {
    std::lock_guard lock(pendingLock_);
    auto it = pending_.find(id);
    if (it == pending_.end()) return;  // answered too late, or never asked: dropped
    reply = it->second;
    pending_.erase(it);
  }
  std::lock_guard lock(reply->m);
  reply->value = std::move(result);
  reply->cv.notify_all();
}

std::string LocalControlServer::stateObject() {
  const std::int64_t now = now_();
  std::lock_guard lock(publishedLock_);
  const Published& p = published_;
  // Online while the last publication is at most 9 whole seconds old.
  const bool fresh = p.at && (now - *p.at) / 1000 <= 9;
  const bool online = fresh && p.enabled && p.stateText;
  std::string text = R"({"online":)";
  text += online ? "true" : "false";
  text += R"(,"remote_enabled":)";
  text += p.enabled ? "true" : "false";
  text += R"(,"updated_at":)";
  text += p.updatedAt.empty() ? "null" : jsonText(Json(p.updatedAt));
  text += R"(,"state":)";
  text += online ? *p.stateText : "null";
  text += "}";
  return text;
}

bool LocalControlServer::tokenMatches(const std::string& token) {
  std::lock_guard lock(tokenLock_);
  return !token_.empty() && constantTimeEquals(token, token_);
}

HttpAnswer LocalControlServer::runCommand(std::string_view body) {
  callCount_.fetch_add(1);  // refused calls count too
  const Json request = Json::parse(body, nullptr, /*allow_exceptions=*/false);
  const bool isObject = request.is_object();
  const auto member = [&](const char* name) -> const Json* {
    if (!isObject) return nullptr;
    auto it = request.find(name);
    return it == request.end() ? nullptr : &*it;
  };
  const Json* token = member("token");
  if (!tokenMatches(token && token->is_string() ? token->get<std::string>() : std::string()))
    return error(401, NO_TOKEN);
  const Json* action = member("action");
  if (!action || !action->is_string() || action->get<std::string>().empty())
    return error(400, NO_ACTION);
  const Json* args = member("args");

  const std::string id = "c" + std::to_string(nextCommand_.fetch_add(1));
  auto reply = std::make_shared<Reply>();
  {
    std::lock_guard lock(pendingLock_);
    pending_[id] = reply;
    reply->released = closing_;  // stop() already released the others: don't wait at all
  }
  try {
    sink_(EVENT_LOCAL_COMMAND,
          Json{{"id", id}, {"action", *action}, {"args", args ? *args : Json::object()}});
  } catch (const std::exception& e) {
    log_.log(std::string("local server: could not emit a command: ") + e.what());
  }
  std::optional<Json> answer;
  {
    std::unique_lock lock(reply->m);
    reply->cv.wait_for(lock, options_.commandWait,
                       [&] { return reply->value.has_value() || reply->released; });
    answer = std::move(reply->value);
  }
  {
    std::lock_guard lock(pendingLock_);
    pending_.erase(id);
  }
  if (!answer) return {504, Json{{"ok", false}, {"error", NO_ANSWER}}};
  return {200, *answer};
}

HttpAnswer LocalControlServer::handle(std::string_view method, std::string_view target,
                                      std::string_view body) {
  const std::string_view path = target.substr(0, target.find('?'));
  if (method == "OPTIONS") return {204, std::nullopt};
  if (method == "GET" && path == "/state") {
    callCount_.fetch_add(1);
    return {200, std::optional<std::string>(stateObject())};
  }
  if (method == "POST" && path == "/command") return runCommand(body);
  return error(404, "not found");
}

void LocalControlServer::start() {
  std::lock_guard lock(lifeLock_);
  if (listener_.joinable() || stopping_) return;
  listener_ = std::thread([this] { listenLoop(); });
}

bool LocalControlServer::waitUntilListening(std::chrono::milliseconds limit) {
  std::unique_lock lock(lifeLock_);
  return lifeCv_.wait_for(lock, limit, [&] { return boundPort_.load() != 0 || stopping_; }) &&
         boundPort_.load() != 0;
}

void LocalControlServer::listenLoop() {
  const std::string address = options_.address + ":" + std::to_string(options_.port);
  for (;;) {
    Result<int> fd = bindListener(options_);
    if (!fd) log_.log("local server: could not bind " + address + ": " + fd.error());
    std::unique_lock lock(lifeLock_);
    if (stopping_) {
      if (fd) ::close(*fd);
      return;
    }
    if (fd) {
      listenFd_ = *fd;
      boundPort_ = localPort(*fd);
      lifeCv_.notify_all();
      break;
    }
    lifeCv_.wait_for(lock, options_.bindRetry, [&] { return stopping_; });
  }
  for (;;) {
    const int conn = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    std::lock_guard lock(lifeLock_);
    if (stopping_) {
      if (conn >= 0) ::close(conn);
      return;
    }
    if (conn < 0) continue;  // a connection reset before accept; keep listening
    int one = 1;             // answers are small and whole: send them at once
    ::setsockopt(conn, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    connections_.insert(conn);
    std::thread([this, conn] { serveConnection(conn); }).detach();
  }
}

void LocalControlServer::serveConnection(int fd) {
  TimedSocket stream(fd, options_.idleLimit);
  boost::beast::flat_buffer buffer;
  for (;;) {
    http::request_parser<http::string_body> parser;
    parser.body_limit(options_.bodyLimit);
    boost::system::error_code ec;
    http::read(stream, buffer, parser, ec);
    if (ec == http::error::body_limit) {
      auto res = toResponse(error(413, "request body too large"), false);
      http::write(stream, res, ec);
      break;
    }
    if (ec) break;  // closed, silent for too long, or not HTTP
    const auto& req = parser.get();
    const auto sv = [](boost::beast::string_view v) {
      return std::string_view(v.data(), v.size());
    };
    const HttpAnswer answer = handle(sv(req.method_string()), sv(req.target()), req.body());
    auto res = toResponse(answer, req.keep_alive());
    http::write(stream, res, ec);
    if (ec || !req.keep_alive()) break;
  }
  ::shutdown(fd, SHUT_RDWR);
  std::lock_guard lock(lifeLock_);
  connections_.erase(fd);
  ::close(fd);
  lifeCv_.notify_all();
}

void LocalControlServer::stop() {
  {
    std::lock_guard lock(lifeLock_);
    if (stopping_ && !listener_.joinable()) return;
    stopping_ = true;
    // shutdown() wakes a thread blocked in accept() or recv() on these descriptors.
    if (listenFd_ >= 0) ::shutdown(listenFd_, SHUT_RDWR);
    for (int fd : connections_) ::shutdown(fd, SHUT_RDWR);
    lifeCv_.notify_all();
  }
  {
    std::lock_guard lock(pendingLock_);
    closing_ = true;
    for (auto& [id, reply] : pending_) {
      std::lock_guard replyLock(reply->m);
      reply->released = true;
      reply->cv.notify_all();
    }
  }
  if (listener_.joinable()) listener_.join();
  std::unique_lock lock(lifeLock_);
  lifeCv_.wait(lock, [&] { return connections_.empty(); });
  if (listenFd_ >= 0) ::close(std::exchange(listenFd_, -1));
}

}  // namespace trovik::local
