#pragma once

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>

#include "host/local_server/http_answer.h"

namespace trovik::local {

class HttpConnection;

// What a connection needs from its server. Shared by every connection; outlives them all.
struct ConnectionHooks {
  // Answers one whole request through the callback (a command answers later).
  std::function<void(std::string_view method, std::string_view target, std::string_view body,
                     AnswerCallback done)>
      handle;
  // The answer to a request whose body is over the limit; it counts the call like handle does.
  std::function<HttpAnswer(std::string_view method, std::string_view target)> tooLarge;
  // The answer to bytes that are not an HTTP/1.x request.
  std::function<HttpAnswer()> badRequest;
  // The connection closed; called once, on the connection's strand.
  std::function<void(HttpConnection*)> closed;
  SteadyNow now;
  std::size_t bodyLimit = 0;
  std::chrono::milliseconds requestLimit{0};  // headers and body of one request, in total
};

// One client connection, served asynchronously on its own strand: read a whole request within
// the request limit however its bytes trickle in, answer it (writing within the same limit),
// and go on while the client keeps the connection alive. Nothing blocks a thread: a command
// waiting for the page holds only its connection.
class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
 public:
  static constexpr std::int64_t NEVER = std::numeric_limits<std::int64_t>::max();

  HttpConnection(boost::asio::ip::tcp::socket socket, const ConnectionHooks& hooks);
  void start();
  // Closes at once (eviction, server stop). Safe from any thread.
  void abort();
  // Closes when the current deadline has passed on the hooks' clock. Safe from any thread.
  void expireIfDue();

  // Monotonic time of the current deadline (NEVER while the page is answering a command).
  std::int64_t deadline() const { return deadline_.load(); }
  // Since when the connection has been waiting for a request still unread (NEVER when it is
  // not reading): the oldest such connection is the first to go when the server is full.
  std::int64_t readingSince() const { return readingSince_.load(); }
  // True once a request of this connection was answered: a client that has proved itself.
  bool answeredBefore() const { return answered_.load(); }

 private:
  void beginRequest();
  void readRequest();
  void onRead(boost::system::error_code ec);
  void respond(const HttpAnswer& answer, bool keepAlive);
  void close();

  boost::asio::ip::tcp::socket socket_;
  const ConnectionHooks& hooks_;
  boost::beast::flat_buffer buffer_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
  boost::beast::http::response<boost::beast::http::string_body> response_;
  bool closed_ = false;  // touched only on the strand
  std::atomic<std::int64_t> deadline_{NEVER};
  std::atomic<std::int64_t> readingSince_{NEVER};
  std::atomic<bool> answered_{false};
};

}  // namespace trovik::local
