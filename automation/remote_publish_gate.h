#pragma once

#include <cstdint>
#include <string>

#include "core/host_commands.h"

namespace trovik::automation {

// What counts as a change for remote publishing: the snapshot's main members, with the
// temperature rounded to even degrees so small drifts don't count.
std::string remoteStateKey(const Json& snapshot);

// Change-driven remote publishing: a publication is due when forced, when the key changed,
// or when 20 s have passed since the last one.
class RemotePublishGate {
 public:
  static constexpr std::int64_t REFRESH_MS = 20000;
  // Whether to publish now; remembers key and time when it says yes.
  bool due(const std::string& key, std::int64_t nowMs, bool forced);

 private:
  std::string lastKey_;
  std::int64_t lastAt_ = 0;
  bool published_ = false;
};

}  // namespace trovik::automation
