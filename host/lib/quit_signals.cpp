/*
 * Carries a signal out of its handler through a non-blocking pipe. The handler writes the signal's
 * number as one byte, the notifier wakes the event loop, and drain passes each byte to the
 * callback. The write end is shared by the whole file because a handler receives no object, so
 * only one QuitSignals may exist at a time.
 */
#include "host/lib/quit_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>

namespace trovik::host {
namespace {

constexpr std::array<int, 3> QUIT_SIGNALS{SIGTERM, SIGINT, SIGHUP};
volatile std::sig_atomic_t writeFd = -1;  // the pipe's write end, for the handler

void setHandler(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int s : QUIT_SIGNALS) ::sigaction(s, &action, nullptr);
}

// Async-signal-safe: one write, errno kept. The next quit signal takes the default action.
void onQuitSignal(int signal) {
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(signal);
  if (writeFd >= 0) (void)!::write(writeFd, &byte, 1);
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int s : QUIT_SIGNALS) ::sigaction(s, &action, nullptr);
  errno = saved;
}

}  // namespace

QuitSignals::QuitSignals(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;  // signals keep their default action
  readFd_ = fds[0];
  writeFd = fds[1];
  notifier_ = new QSocketNotifier(readFd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { drain(); });
  // Installed last, when the pipe and its notifier are ready to take a byte.
  setHandler(onQuitSignal);
}

QuitSignals::~QuitSignals() {
  if (readFd_ < 0) return;
  // The default actions return before the pipe closes, so a later signal does not write to a
  // closed or reused descriptor.
  setHandler(SIG_DFL);
  const int fd = writeFd;
  writeFd = -1;
  ::close(fd);
  ::close(readFd_);
}

void QuitSignals::drain() {
  unsigned char byte = 0;
  while (::read(readFd_, &byte, 1) == 1) onSignal_(byte);
}

}  // namespace trovik::host
