#pragma once

#include "rig/rig_types.h"

namespace trovik::rig {

// The heater's limit: at most 10 °F more per second between neighbouring points.
constexpr int MAX_RISE_F_PER_SEC = 10;
// The cooling limit: at most 3 °F less per second.
constexpr int MAX_FALL_F_PER_SEC = 3;

// What the service keeps of a curve: the points at 250 °F or more, the first six of them.
Curve keptCurvePoints(const Curve& points);
// Points below 250 °F dropped (stored curves keep every other point as it is).
Curve withoutPointsBelowMinimum(const Curve& points);

// Makes an imported curve obey the slope limits: each point clamped to 250-650 °F and 0-90 s,
// then each later point pulled back towards the one before it (as corrected) when it rises
// or falls faster than the limits. Neighbours without a positive time step are left alone.
Curve limitCurveSlopes(Curve points);

}  // namespace trovik::rig
