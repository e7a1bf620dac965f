#include "host/local_server/http_connection.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <iterator>

namespace trovik::local {
namespace http = boost::beast::http;
namespace asio = boost::asio;

namespace {

std::string_view view(boost::beast::string_view v) {
  return {v.data(), v.size()};
}

// Kernel buffer of an event stream's socket: with the one pending event, all a client that
// does not read can make the server hold.
constexpr int STREAM_SEND_BUFFER = 64 * 1024;

template <class Fields>
void corsHeaders(Fields& res) {
  res.set(http::field::access_control_allow_origin, "*");
  res.set(http::field::access_control_allow_headers, "content-type, x-local-token");
  res.set(http::field::access_control_allow_methods, "GET, POST, OPTIONS");
}

http::response<http::string_body> toResponse(const HttpAnswer& answer, bool keepAlive) {
  http::response<http::string_body> res{static_cast<http::status>(answer.status), 11};
  corsHeaders(res);
  for (const auto& [name, value] : answer.headers) res.set(name, value);
  if (answer.body) {
    res.set(http::field::content_type, answer.contentType);
    res.body() = *answer.body;
  }
  res.keep_alive(keepAlive);
  res.prepare_payload();
  return res;
}

// The head of an event stream. Its body has no length: it ends when the connection closes.
std::string streamHead() {
  http::response<http::empty_body> res{http::status::ok, 11};
  corsHeaders(res);
  res.set(http::field::content_type, "text/event-stream");
  res.set(http::field::cache_control, "no-cache");
  res.keep_alive(false);
  std::string head = "HTTP/1.1 200 OK\r\n";
  for (const auto& field : res) {
    head.append(field.name_string().data(), field.name_string().size());
    head += ": ";
    head.append(field.value().data(), field.value().size());
    head += "\r\n";
  }
  return head + "\r\n";
}

// One event: the JSON text has no line breaks, so it is a single data line.
std::string eventBytes(const std::string& json) {
  return "data: " + json + "\n\n";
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
    if (!hostAllowed()) return respond(hooks_.badHost(), false);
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
  if (!hostAllowed()) return respond(hooks_.badHost(), false);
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

// Exactly one Host header (HTTP/1.1 asks for one; two are ambiguous), naming this server.
bool HttpConnection::hostAllowed() const {
  const auto& head = parser_->get();
  const auto [first, last] = head.equal_range(http::field::host);
  if (first == last || std::next(first) != last) return false;
  return hooks_.hostAllowed(view(first->value()));
}

void HttpConnection::respond(const HttpAnswer& answer, bool keepAlive) {
  if (closed_) return;
  if (answer.eventStream) return openStream();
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
  streamDue_ = NEVER;
  streamWriting_ = false;
  pending_.reset();
  boost::system::error_code ignored;
  socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  socket_.close(ignored);
  hooks_.closed(this);
}

void HttpConnection::pushEvent(StreamEvent event, std::int64_t now) {
  asio::post(socket_.get_executor(), [self = shared_from_this(), event = std::move(event), now] {
    self->queueEvent(event, now);
  });
}

void HttpConnection::tickStream(std::int64_t now) {
  if (now < streamDue_.load()) return;
  asio::post(socket_.get_executor(), [self = shared_from_this(), now] { self->flushStream(now); });
}

void HttpConnection::openStream() {
  std::optional<StreamEvent> first = hooks_.openStream(this);
  if (!first) return respond(hooks_.streamsFull(), false);
  streaming_ = true;
  boost::system::error_code ignored;
  socket_.set_option(asio::socket_base::send_buffer_size(STREAM_SEND_BUFFER), ignored);
  sentKey_ = first->key;
  lastEventAt_ = hooks_.now();
  writeStream(streamHead() + eventBytes(*first->text), lastEventAt_);
  drainStream();
}

void HttpConnection::queueEvent(StreamEvent event, std::int64_t now) {
  if (closed_ || !streaming_) return;
  if (*event.key == *sentKey_) {
    pending_.reset();  // back to what the client already has
  } else if (!pending_ || *pending_->key != *event.key) {
    pending_ = std::move(event);  // only the newest waits
  }
  flushStream(now);
}

void HttpConnection::flushStream(std::int64_t now) {
  if (closed_ || !streaming_ || writing_) return;
  if (pending_ && now - lastEventAt_ >= hooks_.streamGap.count()) {
    sentKey_ = pending_->key;
    const std::shared_ptr<const std::string> text = pending_->text;
    pending_.reset();
    lastEventAt_ = now;
    return writeStream(eventBytes(*text), now);
  }
  if (!pending_ && now - lastWriteAt_ >= hooks_.streamKeepAlive.count())
    return writeStream(": keep-alive\n\n", now);
  updateStreamDue();
}

void HttpConnection::writeStream(std::string bytes, std::int64_t now) {
  writing_ = true;
  streamWriting_ = true;
  outgoing_ = std::move(bytes);
  lastWriteAt_ = now;
  deadline_ = lastWriteAt_ + hooks_.streamWriteLimit.count();  // a client that stops reading goes
  streamDue_ = NEVER;
  asio::async_write(socket_, asio::buffer(outgoing_),
                    [self = shared_from_this()](boost::system::error_code ec, std::size_t) {
                      self->writing_ = false;
                      self->deadline_ = NEVER;
                      if (ec) return self->close();
                      self->outgoing_.clear();
                      self->flushStream(self->hooks_.now());
                      self->streamWriting_ = self->writing_;
                    });
}

void HttpConnection::updateStreamDue() {
  streamDue_ = pending_ ? lastEventAt_ + hooks_.streamGap.count()
                        : lastWriteAt_ + hooks_.streamKeepAlive.count();
}

// A stream's client sends nothing more; reading only notices when it goes away. Whatever it
// sends is read into a small buffer and dropped.
void HttpConnection::drainStream() {
  socket_.async_read_some(asio::buffer(drain_),
                          [self = shared_from_this()](boost::system::error_code ec, std::size_t) {
                            if (ec) return self->close();
                            self->drainStream();
                          });
}

}  // namespace trovik::local
