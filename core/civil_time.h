#pragma once

#include <cstdint>

#include "core/clock.h"

namespace trovik {

// Calendar fields of a count of milliseconds since 1970-01-01 00:00 (proleptic Gregorian).
LocalDateTime civilFromEpochMs(std::int64_t ms);

}  // namespace trovik
