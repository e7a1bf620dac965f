#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/host_commands.h"

namespace trovik::community {

// "just now", "5m ago", "3h ago", "12d ago" or "a while ago" for a backend time (ISO 8601
// text); none when the time is missing or unreadable.
std::optional<std::string> relativeAge(const Json& time, std::int64_t nowMs);

}  // namespace trovik::community
