#pragma once

#include <cstdint>
#include <string>

namespace trovik::community {

// A number of seconds for the community screens: "2h 3m", "10m", "59s"; "0m" for none.
std::string formatDuration(std::int64_t seconds);

}  // namespace trovik::community
