/*
 * Splits an epoch count into calendar fields and formats them as ISO text, for times before 1970
 * too.
 */
#include "core/civil_time.h"

#include <chrono>
#include <cstdio>

namespace trovik {

LocalDateTime civilFromEpochMs(std::int64_t ms) {
  using namespace std::chrono;
  const sys_time<milliseconds> t{milliseconds{ms}};
  // Rounds down, not towards zero, so the time of day is never negative: -1 ms falls on 1969-12-31
  // at 23:59:59.
  const auto day = floor<days>(t);
  const year_month_day ymd{day};
  const hh_mm_ss<milliseconds> hms{t - day};
  return {int(ymd.year()),          int(unsigned(ymd.month())), int(unsigned(ymd.day())),
          int(hms.hours().count()), int(hms.minutes().count()), int(hms.seconds().count())};
}

std::string isoUtc(std::int64_t ms) {
  const LocalDateTime t = civilFromEpochMs(ms);
  // The remainder of a negative count is negative in C++; adding 1000 mends it, so -1 gives 999.
  const auto millis = static_cast<int>(((ms % 1000) + 1000) % 1000);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", t.year, t.month, t.day,
                t.hour, t.minute, t.second, millis);
  return text;
}

}  // namespace trovik
