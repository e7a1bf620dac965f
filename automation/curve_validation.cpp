/*
 * Accepts a heating curve only if every point and every step between neighbours is within limits,
 * and stops at the first problem with a message naming the points, counted from 1. Points are
 * first read and range-checked one by one; the slopes are compared afterwards, on whole numbers.
 */
#include "automation/curve_validation.h"

#include <cstdio>
#include <cstdlib>

namespace trovik::automation {
namespace {

constexpr int MAX_RISE_F_PER_S = 10;
constexpr int MAX_FALL_F_PER_S = 3;

}  // namespace

std::string formatRate(int tempDelta, int seconds) {
  const long num = std::labs(static_cast<long>(tempDelta));
  const long den = seconds;
  long tenths = 0;
  // An odd 20 * num / den means the rate ends exactly halfway between two tenths. 49°F in 4 s
  // gives 245, so 123 tenths, "12.3", where printf may print 12.2. The seconds must not be 0.
  if ((20 * num) % den == 0 && ((20 * num) / den) % 2 == 1) {
    tenths = ((20 * num) / den + 1) / 2;  // an exact half: up, as scripts' number text does
  } else {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(num) / static_cast<double>(den));
    return text;
  }
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

Checked<rig::Curve> validateCurvePoints(const Json* points) {
  if (points == nullptr || !points->is_array() || points->size() < 2 || points->size() > 6)
    return refuse("points must be a list of 2 to 6 {temp, time}");
  rig::Curve curve;
  for (std::size_t i = 0; i < points->size(); ++i) {
    const Json& entry = (*points)[i];
    const std::string n = std::to_string(i + 1);
    // An entry that is not an object has no members, so it is refused here as a bad temp.
    Checked<int> temp = requireWholeNumber(member(entry, "temp"), 250, 650, "point " + n + " temp");
    if (!temp) return refuse(temp.error().message);
    Checked<int> time = requireWholeNumber(member(entry, "time"), 0, 90, "point " + n + " time");
    if (!time) return refuse(time.error().message);
    curve.push_back({*temp, *time});
  }
  if (curve.front().timeSecs != 0) return refuse("the first point's time must be 0");
  for (std::size_t i = 1; i < curve.size(); ++i) {
    const std::string a = std::to_string(i), b = std::to_string(i + 1);
    const int dt = curve[i].timeSecs - curve[i - 1].timeSecs;
    // This also keeps formatRate from dividing by zero below.
    if (dt < 1) return refuse("point " + b + " must come at least 1s after point " + a);
    const int dtemp = curve[i].tempF - curve[i - 1].tempF;
    // Multiplying avoids rounding: 21°F in 2 s is refused because 21 > 20.
    if (dtemp > MAX_RISE_F_PER_S * dt)
      return refuse("point " + a + " to " + b + " rises " + formatRate(dtemp, dt) +
                    "°F/s; the heater can do 10°F/s");
    if (-dtemp > MAX_FALL_F_PER_S * dt)
      return refuse("point " + a + " to " + b + " falls " + formatRate(dtemp, dt) +
                    "°F/s; it can cool 3°F/s");
  }
  return curve;
}

}  // namespace trovik::automation
