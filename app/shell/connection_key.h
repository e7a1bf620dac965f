#pragma once

#include <cstdint>

namespace trovik::app {

// Identifies one connection for what the page keeps per connection (the device name field,
// the curve editor's working copy). It moves each time the connected flag or the connecting
// flag changes while the rig is connected: a connection made from the connect screen moves it
// twice (the link comes up, then the connect returns), an automatic reconnection once.
// Consumers only compare it for equality.
class ConnectionKey {
 public:
  // Takes the current flags; returns whether the key moved.
  bool update(bool connected, bool connecting);
  std::int64_t value() const { return key_; }

 private:
  bool connected_ = false;
  bool connecting_ = false;
  std::int64_t key_ = 0;
};

}  // namespace trovik::app
