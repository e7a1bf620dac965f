#include "host/local_server/http_connection.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

namespace trovik::local {
namespace http = boost::beast::http;
namespace asio = boost::asio;

namespace {

std::string_view view(boost::beast::string_view v) {
  return {v.data(), v.size()};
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

HttpConnection::HttpConnection(asio::ip::tcp::socket socket, const ConnectionHooks& hooks)
    : socket_(std::move(socket)), hooks_(hooks) {
  beginRequest();  // the first request's time runs from the accept
}

void HttpConnection::beginRequest() {
  const std::int64_t now = hooks_.now();
  deadline_ = now + hooks_.requestLimit.count();  // for the whole request, not each read
  readingSince_ = now;
}

void HttpConnection::start() {
  boost::system::error_code ignored;
  socket_.set_option(asio::ip::tcp::no_delay(true), ignored);  // answers are small and whole
  asio::dispatch(socket_.get_executor(), [self = shared_from_this()] { self->readRequest(); });
}

void HttpConnection::abort() {
  asio::post(socket_.get_executor(), [self = shared_from_this()] { self->close(); });
}

void HttpConnection::expireIfDue() {
  asio::post(socket_.get_executor(), [self = shared_from_this()] {
    if (self->hooks_.now() >= self->deadline_.load()) self->close();
  });
}

void HttpConnection::readRequest() {
  if (closed_) return;
  parser_.emplace();
  parser_->body_limit(hooks_.bodyLimit);
  http::async_read(
      socket_, buffer_, *parser_,
      [self = shared_from_this()](boost::system::error_code ec, std::size_t) { self->onRead(ec); });
}

void HttpConnection::onRead(boost::system::error_code ec) {
  readingSince_ = NEVER;
  deadline_ = NEVER;
  if (closed_) return;
  if (ec == http::error::body_limit) {
    const auto& head = parser_->get();
    respond(hooks_.tooLarge(view(head.method_string()), view(head.target())), false);
    return;
  }
  // Bytes that are not an HTTP request get the status an HTTP server gives them, then the
  // connection ends (what follows cannot be framed).
  if (ec.category() == http::make_error_code(http::error::bad_method).category() &&
      ec != http::error::end_of_stream && ec != http::error::partial_message &&
      ec != http::error::short_read) {
    respond(hooks_.badRequest(), false);
    return;
  }
  if (ec) {
    close();  // closed by the client, or cut off at the deadline
    return;
  }
  const auto& req = parser_->get();
  const bool keepAlive = req.keep_alive();
  auto self = shared_from_this();
  hooks_.handle(view(req.method_string()), view(req.target()), req.body(),
                [self, keepAlive](HttpAnswer answer) {
                  asio::post(self->socket_.get_executor(),
                             [self, keepAlive, answer = std::move(answer)] {
                               self->respond(answer, keepAlive);
                             });
                });
}

void HttpConnection::respond(const HttpAnswer& answer, bool keepAlive) {
  if (closed_) return;
  response_ = toResponse(answer, keepAlive);
  deadline_ = hooks_.now() + hooks_.requestLimit.count();  // a client that never reads goes
  http::async_write(
      socket_, response_,
      [self = shared_from_this(), keepAlive](boost::system::error_code ec, std::size_t) {
        self->deadline_ = NEVER;
        if (ec || !keepAlive) return self->close();
        self->answered_ = true;
        self->beginRequest();
        self->readRequest();
      });
}

void HttpConnection::close() {
  if (closed_) return;
  closed_ = true;
  deadline_ = NEVER;
  readingSince_ = NEVER;
  boost::system::error_code ignored;
  socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  socket_.close(ignored);
  hooks_.closed(this);
}

}  // namespace trovik::local
