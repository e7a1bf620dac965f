#pragma once

#include <array>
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
#include <string>
#include <string_view>

#include "host/local_server/http_answer.h"

namespace trovik::local {

class HttpConnection;

// One state for the event streams: the text sent and the key that tells whether it changed
// (the state without its publication time, which changes with every publication).
struct StreamEvent {
  std::shared_ptr<const std::string> key;
  std::shared_ptr<const std::string> text;
};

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
  // Whether the request's one Host header names this server; the answer when it does not.
  std::function<bool(std::string_view host)> hostAllowed;
  std::function<HttpAnswer()> badHost;
  // The connection closed; called once, on the connection's strand.
  std::function<void(HttpConnection*)> closed;
  // The connection asks to become an event stream: the first event, or none when the
  // streams are at their bound (it then answers streamsFull and closes).
  std::function<std::optional<StreamEvent>(HttpConnection*)> openStream;
  std::function<HttpAnswer()> streamsFull;
  SteadyNow now;
  std::size_t bodyLimit = 0;
  std::chrono::milliseconds requestLimit{0};      // headers and body of one request, in total
  std::chrono::milliseconds streamGap{0};         // least time between two events of a stream
  std::chrono::milliseconds streamKeepAlive{0};   // a comment after this long without a write
  std::chrono::milliseconds streamWriteLimit{0};  // a write of a stream must end within this
};

// One client connection, served asynchronously on its own strand: read a whole request within
// the request limit however its bytes trickle in, answer it (writing within the same limit),
// and go on while the client keeps the connection alive. Nothing blocks a thread: a command
// waiting for the page holds only its connection.
//
// An event stream (an answer with eventStream set) keeps the connection for the server's
// events: at most one write in flight and one event pending (a newer one replaces it), at
// least streamGap between events, a comment line after streamKeepAlive without a write, and a
// write that does not end within streamWriteLimit closes the connection, so a client that
// reads slowly costs a bounded amount of memory and no thread.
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

  // A newer state for an event stream, published at `now`; one equal to the last sent (by key)
  // is not sent again. Safe from any thread; ignored unless the connection is a stream.
  void pushEvent(StreamEvent event, std::int64_t now);
  // Sends a pending event or the keep-alive comment when it is due on the hooks' clock. Safe
  // from any thread; does nothing (and posts nothing) before then.
  void tickStream(std::int64_t now);
  // No write of the stream in flight (tests wait for it before moving a virtual clock on).
  bool streamIdle() const { return !streamWriting_.load(); }

 private:
  void beginRequest();
  void readRequest();
  void onRead(boost::system::error_code ec);
  bool hostAllowed() const;
  void respond(const HttpAnswer& answer, bool keepAlive);
  void close();
  // Event stream, on the strand.
  void openStream();
  void queueEvent(StreamEvent event, std::int64_t now);
  void flushStream(std::int64_t now);
  void writeStream(std::string bytes, std::int64_t now);
  void drainStream();
  void updateStreamDue();

  boost::asio::ip::tcp::socket socket_;
  const ConnectionHooks& hooks_;
  boost::beast::flat_buffer buffer_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
  boost::beast::http::response<boost::beast::http::string_body> response_;
  bool closed_ = false;  // touched only on the strand
  std::atomic<std::int64_t> deadline_{NEVER};
  std::atomic<std::int64_t> readingSince_{NEVER};
  std::atomic<bool> answered_{false};

  // Event stream state, touched only on the strand (the atomics are read by the server). Its
  // decisions use the time of their cause (the publication, the deadline check), so that the
  // strand running a moment later does not change them.
  bool streaming_ = false;
  bool writing_ = false;
  std::string outgoing_;
  std::optional<StreamEvent> pending_;
  std::shared_ptr<const std::string> sentKey_;
  std::int64_t lastEventAt_ = 0;
  std::int64_t lastWriteAt_ = 0;
  std::array<char, 256> drain_{};
  std::atomic<std::int64_t> streamDue_{NEVER};
  std::atomic<bool> streamWriting_{false};
};

}  // namespace trovik::local
