/*
 * Words a backend time as a rough age, each count cut down to whole minutes, hours or days.
 */
#include "community/relative_age.h"

#include "community/iso_time.h"

namespace trovik::community {

std::optional<std::string> relativeAge(const Json& time, std::int64_t nowMs) {
  if (!time.is_string()) return std::nullopt;
  const std::optional<std::int64_t> at = parseIsoTime(time.get<std::string>());
  if (!at) return std::nullopt;
  // A time ahead of nowMs gives zero or less and reads "just now"; 90 minutes read "1h ago".
  const std::int64_t minutes = (nowMs - *at) / 60000;
  if (minutes < 1) return "just now";
  if (minutes < 60) return std::to_string(minutes) + "m ago";
  const std::int64_t hours = minutes / 60;
  if (hours < 24) return std::to_string(hours) + "h ago";
  const std::int64_t days = hours / 24;
  if (days < 30) return std::to_string(days) + "d ago";
  return "a while ago";
}

}  // namespace trovik::community
