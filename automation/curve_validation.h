#pragma once

#include "automation/command_args.h"
#include "rig/rig_types.h"

namespace trovik::automation {

// Checks a curve sent by outside software: 2–6 points of whole °F 250–650 and whole seconds
// 0–90, starting at 0 s, each at least 1 s after the previous, rising at most 10 °F/s and
// falling at most 3 °F/s. Gives the points in the given order.
Checked<rig::Curve> validateCurvePoints(const Json* points);

// A positive rate with exactly one decimal, halves rounded up ("12.5", "4.0").
std::string formatRate(int tempDelta, int seconds);

}  // namespace trovik::automation
