/*
 * Reads counters out of JSON answers without throwing on odd values, giving 0 for what does not
 * fit.
 */
#include "community/counter.h"

#include <limits>

namespace trovik::community {

std::int64_t counterValue(const Json& value) {
  // Must come before the integer test, which is also true for unsigned values: 2^63 would pass
  // there and wrap to a negative number instead of giving 0.
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    return n <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
               ? static_cast<std::int64_t>(n)
               : 0;
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (!value.is_number_float()) return 0;
  // 2^63 is exact as a double; every double in [-2^63, 2^63) converts.
  constexpr double LIMIT = 9223372036854775808.0;
  const double v = value.get<double>();
  if (!(v >= -LIMIT && v < LIMIT)) return 0;  // also NaN
  return static_cast<std::int64_t>(v);
}

std::int64_t counterAt(const Json& object, const char* key) {
  if (!object.is_object()) return 0;
  const auto it = object.find(key);
  return it == object.end() ? 0 : counterValue(*it);
}

}  // namespace trovik::community
