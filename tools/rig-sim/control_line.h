#pragma once

#include <string>
#include <string_view>

#include "core/result.h"
#include "rig/rig_types.h"

namespace trovik::rigsim {

// One line read on standard input that changes what the simulated rigs do.
struct ControlLine {
  enum class Kind {
    Drop,        // drop <address>: the link is lost
    Off,         // off <address>: stops advertising and accepting connections
    On,          // on <address>
    Battery,     // battery <address> <percent>
    Charging,    // charging <address> on|off
    Report,      // report <address> <hex bytes>: one raw notification
    Mute,        // mute <address>: stops the status stream
    Unmute,      // unmute <address>
    FailWrites,  // fail-writes <address> on|off
    Stream,      // stream <address> <count> <per-second>: numbered, time-stamped notifications
  };
  Kind kind = Kind::Drop;
  std::string address;  // upper case
  int number = 0;       // battery percent, stream count
  int rate = 0;         // stream notifications per second
  bool flag = false;    // charging, fail-writes
  rig::Bytes bytes;     // report
};

Result<ControlLine> parseControlLine(std::string_view line);

}  // namespace trovik::rigsim
