#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "rig/rig_types.h"

namespace trovik::rig {

// A9: session, temperature, battery and device settings.
struct StatusReport {
  int tempOffsetF = 0;  // 0 unless the firmware has quick adjust
  int profile = 0;
  int lightMode = 0;
  bool heating = false;
  int autoShutOffMinutes = 0;
  int heatMode = 0;
  int temperatureF = 0;  // chamber temperature
  char rigUnit = 'F';    // 'F' or 'C'
  int countdown = 0;     // session seconds left
  bool haptic = false;
  int extensions = 0;
  int battery = 0;
  bool charging = false;
  std::optional<int> brightness;  // none in reports too short to carry it
  bool operator==(const StatusReport&) const = default;
};

// A3: a profile's temperature; the profile number is not range-checked.
struct ProfileTemperatureReport {
  int profile = 0;
  int tempF = 0;
  bool operator==(const ProfileTemperatureReport&) const = default;
};

// A5: a profile's heat-mode code, as sent.
struct HeatModeReport {
  int profile = 0;
  int code = 0;
  bool operator==(const HeatModeReport&) const = default;
};

// A7: a profile's hold time.
struct HoldTimeReport {
  int profile = 0;
  int seconds = 0;
  bool operator==(const HoldTimeReport&) const = default;
};

// AA (points 1–3) or AB (points 4–6) of a profile's curve.
struct CurveReport {
  bool secondHalf = false;  // false: AA, true: AB
  int profile = 0;
  Curve points;  // only the valid points, in order
  bool operator==(const CurveReport&) const = default;
};

// A2, 19-byte form: lifetime statistics; totalTimeSeconds stays 0.
struct StatisticsReport {
  RigStats stats;
  bool operator==(const StatisticsReport&) const = default;
};

// A2, 11-byte form: total heating time.
struct TotalTimeReport {
  std::int64_t totalTimeSeconds = 0;
  bool operator==(const TotalTimeReport&) const = default;
};

// C3: the rig's serial number, cleaned like the firmware text, never empty.
struct SerialReport {
  std::string serial;
  bool operator==(const SerialReport&) const = default;
};

using Report = std::variant<StatusReport, ProfileTemperatureReport, HeatModeReport, HoldTimeReport,
                            CurveReport, StatisticsReport, TotalTimeReport, SerialReport>;

// Decodes one notification from the rig (untrusted bytes). None for anything too short,
// with an unknown opcode or failing its checks. The firmware date decides how the status
// report's offset, unit and temperature are read.
std::optional<Report> decodeReport(std::span<const std::uint8_t> bytes,
                                   std::optional<int> firmwareDate);

}  // namespace trovik::rig
