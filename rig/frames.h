#pragma once

#include <array>
#include <string_view>

#include "core/clock.h"
#include "rig/rig_types.h"

namespace trovik::rig {

// Command frames, central to rig. Each is opcode, total length, payload, opcode again.

// B1: local wall-clock time (no seconds); also prompts the rig to report its statistics.
Bytes timeFrame(const LocalDateTime& time);
// B3: a profile's temperature, clamped to MIN_TEMP_F…MAX_TEMP_F, in °F and °C.
Bytes profileTemperatureFrame(int profile, int tempF);
// B5: a profile's heat-mode code.
Bytes heatModeFrame(int profile, int code);
// B7: a profile's hold time, clamped to 0…MAX_HOLD_SECONDS.
Bytes holdTimeFrame(int profile, int seconds);

// Everything the control frame restates on each write.
struct ControlSettings {
  int profile = 1;
  int lightMode = 0;
  int autoShutOffMinutes = 0;
  bool celsius = false;  // the rig's display unit
  bool heat = false;     // session running
  bool haptics = false;
  int extensions = 0;  // session extensions granted so far
  int brightness = 100;
  int tempOffsetF = 0;
  bool quickAdjust = false;  // firmware has the °C unit and offset bytes
  bool operator==(const ControlSettings&) const = default;
};
// B9: session on/off and all device settings.
Bytes controlFrame(const ControlSettings& settings);

// One curve point: °F and °C words (°F clamped) and the seconds (clamped) from the start.
Bytes curvePointBytes(CurvePoint point);
// BA (points 1–3) and BB (points 4–6); missing points are zero bytes, points past six unused.
std::array<Bytes, 2> curveFrames(int profile, const Curve& curve);

// C6: start (true) or stop cleaning assist.
Bytes cleaningFrame(bool start);

// D1 (characters 1–17) and D2 (18–29) of a device name given as UTF-8.
std::array<Bytes, 2> nameFrames(std::string_view utf8Name);

}  // namespace trovik::rig
