/*
 * Shortens a number of seconds to at most two units and cuts the rest: 7384 gives "2h 3m", its
 * last 4 seconds dropped.
 */
#include "community/format_duration.h"

namespace trovik::community {

std::string formatDuration(std::int64_t seconds) {
  if (seconds <= 0) return "0m";
  const std::int64_t hours = seconds / 3600;
  const std::int64_t minutes = (seconds % 3600) / 60;
  if (hours > 0) return std::to_string(hours) + "h " + std::to_string(minutes) + "m";
  if (minutes > 0) return std::to_string(minutes) + "m";
  return std::to_string(seconds) + "s";
}

}  // namespace trovik::community
