#pragma once

#include <QProcess>
#include <QString>

#include "core/result.h"

namespace trovik::rigsim {

// A dbus-daemon of our own on an abstract Unix socket: anyone may own any name and send
// anything, nothing is activated. It ends with the process that started it.
class PrivateBus {
 public:
  PrivateBus() = default;
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;
  ~PrivateBus();

  // Starts the daemon and waits (at most a few seconds) for its address.
  Result<QString> start();

 private:
  QProcess daemon_;
};

}  // namespace trovik::rigsim
