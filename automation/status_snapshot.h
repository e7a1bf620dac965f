#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/host_commands.h"
#include "rig/rig_state.h"

namespace trovik::automation {

struct CommandModeName {
  std::string_view name;
  int code;
};
// The heat modes as outside software names them, in this order.
inline constexpr std::array<CommandModeName, 6> COMMAND_MODE_NAMES{{{"steady", 161},
                                                                    {"ascent", 177},
                                                                    {"descent", 193},
                                                                    {"valley", 209},
                                                                    {"hill", 225},
                                                                    {"custom", 241}}};
std::optional<std::string_view> commandModeName(int code);

// The five profile names of the connected rig; an empty text is a slot without a name.
using ProfileNames = std::optional<std::vector<std::string>>;

// The JSON status snapshot answered by every rig command and published to readers. Members
// keep a fixed order; profile entries "1" to "5".
Json buildStatusSnapshot(const rig::RigState& state, bool stealth,
                         const std::map<int, int>& holdDurations, const ProfileNames& names);

}  // namespace trovik::automation
