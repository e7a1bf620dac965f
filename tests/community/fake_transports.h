#pragma once

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "core/host_commands.h"
#include "core/http_transport.h"
#include "core/one_shot.h"
#include "core/websocket_transport.h"

namespace trovik::testing {

// An HTTP server from a script: answers by method and path (the URL after the base; a path
// without "?" also matches that path with any query). Each route answers its queued replies in
// order and repeats the last one. Every request is recorded. With `hold`, requests wait until
// the test releases them.
class FakeHttpTransport final : public HttpTransport {
 public:
  struct Reply {
    int status = 200;
    std::string body;
    HttpHeaders headers;
    std::optional<std::string> transportError;  // no answer at all
  };

  explicit FakeHttpTransport(std::string base = "https://example.supabase.co")
      : base_(std::move(base)) {}

  void on(const std::string& method, const std::string& path, Reply reply) {
    routes_[method + " " + path].push_back(std::move(reply));
  }
  void on(const std::string& method, const std::string& path, int status, const Json& body) {
    on(method, path, Reply{status, body.is_null() ? std::string() : body.dump(), {}, {}});
  }

  Task<Result<HttpResponse>> send(HttpRequest request) override {
    requests.push_back(request);
    const Reply reply = replyFor(request);
    if (hold) {
      const OneShot<bool> gate;
      gates_.push_back(gate);
      co_await gate;
    }
    if (reply.transportError) co_return fail(*reply.transportError);
    co_return HttpResponse{reply.status, reply.headers, reply.body};
  }

  // Lets the held requests go, oldest first.
  void releaseAll() {
    auto gates = std::exchange(gates_, {});
    for (const auto& g : gates) g.set(true);
  }
  std::size_t held() const { return gates_.size(); }

  // The requests whose method and path match, as above.
  std::vector<HttpRequest> sent(const std::string& method, const std::string& path) const {
    std::vector<HttpRequest> out;
    for (const auto& r : requests)
      if (r.method == method && matches(pathOf(r), path)) out.push_back(r);
    return out;
  }
  std::string pathOf(const HttpRequest& r) const {
    return r.url.rfind(base_, 0) == 0 ? r.url.substr(base_.size()) : r.url;
  }

  std::vector<HttpRequest> requests;
  bool hold = false;

 private:
  static bool matches(const std::string& path, const std::string& route) {
    if (path == route) return true;
    return route.find('?') == std::string::npos && path.rfind(route + "?", 0) == 0;
  }
  Reply replyFor(const HttpRequest& request) {
    const std::string path = pathOf(request);
    for (auto& [key, replies] : routes_) {
      const auto space = key.find(' ');
      if (key.substr(0, space) != request.method || !matches(path, key.substr(space + 1))) continue;
      Reply reply = replies.front();
      if (replies.size() > 1) replies.pop_front();
      return reply;
    }
    return Reply{0, {}, {}, "unscripted request " + request.method + " " + path};
  }

  std::string base_;
  std::map<std::string, std::deque<Reply>> routes_;
  std::vector<OneShot<bool>> gates_;
};

// A realtime server the test drives: it records what the client sends on each socket, can push
// server messages and drop the socket. With autoReply, joins are answered "ok" (and a change
// feed's "system" ok follows) and heartbeats are answered, each on the next loop turn, as a
// real socket would.
class FakeWebSocketTransport final : public WebSocketTransport {
 public:
  struct Socket {
    std::string url;
    WebSocketHandlers handlers;
    std::vector<Json> sent;
    bool open = true;
  };

  explicit FakeWebSocketTransport(Clock& clock) : clock_(clock) {}

  Task<Result<std::unique_ptr<WebSocketConnection>>> open(std::string url,
                                                          WebSocketHandlers handlers) override {
    ++opens;
    if (refuse) co_return fail(std::string("connection refused"));
    auto socket = std::make_shared<Socket>(Socket{std::move(url), std::move(handlers), {}, true});
    sockets.push_back(socket);
    co_return std::unique_ptr<WebSocketConnection>(new Connection(*this, socket));
  }

  Socket& current() { return *sockets.back(); }
  // Messages the client sent on the current socket with this event.
  std::vector<Json> sentWith(const std::string& event) {
    std::vector<Json> out;
    for (const auto& m : current().sent)
      if (m["event"] == event) out.push_back(m);
    return out;
  }
  void push(const Json& message) {
    if (current().open) current().handlers.onMessage(message.dump());
  }
  // The server side ends the socket.
  void drop() {
    auto& s = current();
    if (!s.open) return;
    s.open = false;
    s.handlers.onClosed();
  }

  std::vector<std::shared_ptr<Socket>> sockets;
  int opens = 0;
  bool refuse = false;
  bool autoReply = true;
  bool answerHeartbeats = true;

 private:
  class Connection final : public WebSocketConnection {
   public:
    Connection(FakeWebSocketTransport& owner, std::shared_ptr<Socket> socket)
        : owner_(owner), socket_(std::move(socket)) {}
    ~Connection() override { socket_->open = false; }
    void send(std::string text) override {
      if (!socket_->open) return;
      const Json message = Json::parse(text);
      socket_->sent.push_back(message);
      owner_.answer(socket_, message);
    }

   private:
    FakeWebSocketTransport& owner_;
    std::shared_ptr<Socket> socket_;
  };

  void answer(const std::shared_ptr<Socket>& socket, const Json& message) {
    const std::string event = message["event"];
    const Json ok = {{"status", "ok"}, {"response", Json::object()}};
    if (event == "heartbeat" && answerHeartbeats) {
      later(
          socket,
          {{"topic", "phoenix"}, {"event", "phx_reply"}, {"payload", ok}, {"ref", message["ref"]}});
    }
    if (event != "phx_join" || !autoReply) return;
    const Json& changes = message["payload"]["config"]["postgres_changes"];
    const Json reply = {{"status", "ok"}, {"response", {{"postgres_changes", changes}}}};
    later(socket, {{"topic", message["topic"]},
                   {"event", "phx_reply"},
                   {"payload", reply},
                   {"ref", message["ref"]}});
    if (changes.empty()) return;
    const Json ready = {{"extension", "postgres_changes"},
                        {"status", "ok"},
                        {"message", "Subscribed to PostgreSQL"}};
    later(socket,
          {{"topic", message["topic"]}, {"event", "system"}, {"payload", ready}, {"ref", nullptr}});
  }

  void later(const std::shared_ptr<Socket>& socket, Json message) {
    clock_.startTimer(Duration(0), [socket, text = message.dump()] {
      if (socket->open) socket->handlers.onMessage(text);
    });
  }

  Clock& clock_;
};

}  // namespace trovik::testing
