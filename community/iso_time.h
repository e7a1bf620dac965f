#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace trovik::community {

// Milliseconds since the Unix epoch of an ISO 8601 time as the backend writes it
// ("2026-12-15T10:00:00.123456+00:00", "…Z", a space for the "T"); none when unreadable.
// A time without a zone counts as UTC.
std::optional<std::int64_t> parseIsoTime(std::string_view text);

}  // namespace trovik::community
