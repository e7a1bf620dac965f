#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/error.hpp>
#include <cerrno>
#include <chrono>
#include <type_traits>

namespace trovik::local {

// A connected socket whose reads and writes give up after a time limit, so a client that goes
// quiet cannot hold a connection thread forever. Beast's synchronous read and write take it
// as a stream. It does not own the descriptor.
class TimedSocket {
 public:
  TimedSocket(int fd, std::chrono::milliseconds limit) : fd_(fd), limit_(limit) {}

  template <typename Buffers>
  std::size_t read_some(const Buffers& buffers, boost::system::error_code& ec) {
    boost::asio::mutable_buffer b = first(buffers);
    if (b.size() == 0 || !wait(POLLIN, ec)) return 0;
    ssize_t n = ::recv(fd_, b.data(), b.size(), 0);
    if (n == 0) ec = boost::asio::error::eof;
    return result(n, ec);
  }
  // Gathers the buffers into one send, so a response's head and body leave together.
  template <typename Buffers>
  std::size_t write_some(const Buffers& buffers, boost::system::error_code& ec) {
    iovec iov[16];
    std::size_t count = 0;
    for (auto it = boost::asio::buffer_sequence_begin(buffers);
         it != boost::asio::buffer_sequence_end(buffers) && count < std::size(iov); ++it) {
      const boost::asio::const_buffer b = *it;
      if (b.size() != 0) iov[count++] = {const_cast<void*>(b.data()), b.size()};
    }
    if (count == 0 || !wait(POLLOUT, ec)) return 0;
    msghdr msg{};
    msg.msg_iov = iov;
    msg.msg_iovlen = count;
    return result(::sendmsg(fd_, &msg, MSG_NOSIGNAL), ec);
  }
  template <typename Buffers>
  std::size_t read_some(const Buffers& buffers) {
    return orThrow([&](auto& ec) { return read_some(buffers, ec); });
  }
  template <typename Buffers>
  std::size_t write_some(const Buffers& buffers) {
    return orThrow([&](auto& ec) { return write_some(buffers, ec); });
  }

 private:
  template <typename Buffers>
  static boost::asio::mutable_buffer first(const Buffers& buffers) {
    for (auto it = boost::asio::buffer_sequence_begin(buffers);
         it != boost::asio::buffer_sequence_end(buffers); ++it) {
      const boost::asio::mutable_buffer b = *it;
      if (b.size() != 0) return b;
    }
    return {};
  }
  static std::size_t result(ssize_t n, boost::system::error_code& ec) {
    if (n < 0) {
      ec = boost::system::error_code(errno, boost::system::system_category());
      return 0;
    }
    return static_cast<std::size_t>(n);
  }
  template <typename F>
  static std::size_t orThrow(F f) {
    boost::system::error_code ec;
    std::size_t n = f(ec);
    if (ec) throw boost::system::system_error(ec);
    return n;
  }
  bool wait(short events, boost::system::error_code& ec) {
    pollfd p{fd_, events, 0};
    int r = ::poll(&p, 1, static_cast<int>(limit_.count()));
    if (r == 0) ec = boost::beast::error::timeout;
    if (r < 0) ec = boost::system::error_code(errno, boost::system::system_category());
    return r > 0;
  }

  int fd_;
  std::chrono::milliseconds limit_;
};

}  // namespace trovik::local
