// Requests to the local control API come from any program on the machine: any bytes must be
// parsed as the server's connections parse them (same limits) and any body handled, without
// overreads or undefined behaviour, answering only with the statuses the API defines and
// counting exactly the calls it counts.
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "host/local_server/local_control_server.h"

namespace {

using namespace trovik;
namespace http = boost::beast::http;

void check(bool condition) {
  if (!condition) std::abort();
}

class NoLog final : public Logger {
 public:
  void log(std::string_view) override {}
};

// One server without a socket; the page stand-in answers each command at once.
local::LocalControlServer& server() {
  static NoLog log;
  static local::LocalControlServer* instance = [] {
    auto* s = new local::LocalControlServer(
        local::ServerOptions{},
        [](const std::string&, const Json& payload) {
          check(payload.at("id").is_string());
          check(payload.at("action").is_string() && !payload.at("action").empty());
          instance->commandResult(payload["id"].get<std::string>(), payload["args"]);
        },
        log);
    s->configure("ltv_fuzz");
    return s;
  }();
  return *instance;
}

void checkAnswer(const local::HttpAnswer& answer) {
  static const std::set<unsigned> known{200, 204, 400, 401, 404};
  check(known.count(answer.status) == 1);
  // An event stream (GET /events) answers with its head only; the events follow on the socket.
  check(answer.status == 204 || answer.eventStream ? !answer.body : answer.body.has_value());
  if (answer.body && answer.contentType == "application/json") (void)answer.json();
}

std::string_view view(boost::beast::string_view v) {
  return {v.data(), v.size()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  local::LocalControlServer& s = server();

  // The bytes as the body of a command.
  std::uint64_t before = s.callCount();
  checkAnswer(s.handle("POST", "/command", bytes));
  check(s.callCount() == before + 1);

  // The bytes as a whole request, parsed with the connection's limits.
  http::request_parser<http::string_body> parser;
  parser.body_limit(local::ServerOptions{}.bodyLimit);
  parser.eager(true);
  boost::beast::error_code ec;
  parser.put(boost::asio::buffer(bytes.data(), bytes.size()), ec);
  if (ec || !parser.is_done()) return 0;
  const auto& req = parser.get();
  before = s.callCount();
  const local::HttpAnswer answer =
      s.handle(view(req.method_string()), view(req.target()), req.body());
  checkAnswer(answer);
  check(s.callCount() - before <= 1);
  return 0;
}
