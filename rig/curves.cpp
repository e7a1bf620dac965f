/*
 * Brings temperature curves within the limits for count, range and slope. keptCurvePoints drops
 * cold points, whereas limitCurveSlopes raises them to the minimum, so dropping has to come first
 * where both are wanted.
 */
#include "rig/curves.h"

#include <algorithm>

namespace trovik::rig {
namespace {
constexpr int MIN_CURVE_TEMP_F = 250;
constexpr int MAX_CURVE_TEMP_F = 650;
constexpr int MAX_CURVE_SECS = 90;
}  // namespace

Curve withoutPointsBelowMinimum(const Curve& points) {
  Curve out;
  std::copy_if(points.begin(), points.end(), std::back_inserter(out),
               [](const CurvePoint& p) { return p.tempF >= MIN_CURVE_TEMP_F; });
  return out;
}

Curve keptCurvePoints(const Curve& points) {
  Curve out = withoutPointsBelowMinimum(points);
  // Cut after the filter, so cold points do not use up places.
  if (out.size() > MAX_CURVE_POINTS) out.resize(MAX_CURVE_POINTS);
  return out;
}

Curve limitCurveSlopes(Curve points) {
  for (CurvePoint& p : points) {
    p.tempF = std::clamp(p.tempF, MIN_CURVE_TEMP_F, MAX_CURVE_TEMP_F);
    p.timeSecs = std::clamp(p.timeSecs, 0, MAX_CURVE_SECS);
  }
  // Runs forwards, so each point is measured against its already corrected predecessor.
  for (std::size_t i = 1; i < points.size(); ++i) {
    const CurvePoint& prev = points[i - 1];
    CurvePoint& next = points[i];
    const int d = next.timeSecs - prev.timeSecs;
    // Points at the same or an earlier time have no usable slope and keep their clamped
    // temperature.
    if (d <= 0) continue;
    // Whole degrees and seconds: prev ± limit × d is already a whole number.
    if (next.tempF - prev.tempF > MAX_RISE_F_PER_SEC * d)
      next.tempF = prev.tempF + MAX_RISE_F_PER_SEC * d;
    else if (prev.tempF - next.tempF > MAX_FALL_F_PER_SEC * d)
      next.tempF = prev.tempF - MAX_FALL_F_PER_SEC * d;
  }
  return points;
}

}  // namespace trovik::rig
