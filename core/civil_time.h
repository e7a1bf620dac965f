#pragma once

#include <cstdint>
#include <string>

#include "core/clock.h"

namespace trovik {

// Calendar fields of a count of milliseconds since 1970-01-01 00:00 (proleptic Gregorian).
LocalDateTime civilFromEpochMs(std::int64_t ms);

// ISO 8601 text in UTC with milliseconds: "2026-12-15T10:00:00.000Z".
std::string isoUtc(std::int64_t ms);

}  // namespace trovik
