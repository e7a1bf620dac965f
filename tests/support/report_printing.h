/*
 * Turns decoded reports into one-line text for failed assertions. PrintTo unpacks the Report
 * variant and hands the alternative it holds to the matching stream operator, and a curve in turn
 * prints its points through the CurvePoint operator.
 */
#pragma once

// Readable gtest output for decoded rig reports (found by argument-dependent lookup).

#include <ostream>
#include <variant>

#include "rig/reports.h"

namespace trovik::rig {

// A point of 450 °F at 20 seconds prints as 450F@20s.
inline std::ostream& operator<<(std::ostream& os, const CurvePoint& p) {
  return os << p.tempF << "F@" << p.timeSecs << "s";
}

inline std::ostream& operator<<(std::ostream& os, const StatusReport& r) {
  os << "Status{offset " << r.tempOffsetF << ", profile " << r.profile << ", light " << r.lightMode
     << ", heating " << r.heating << ", autoOff " << r.autoShutOffMinutes << ", mode " << r.heatMode
     << ", temp " << r.temperatureF << ", unit " << r.rigUnit << ", countdown " << r.countdown
     << ", haptic " << r.haptic << ", ext " << r.extensions << ", battery " << r.battery
     << ", charging " << r.charging << ", brightness ";
  // An absent brightness prints as "none", so it can be told apart from a brightness of 0.
  if (r.brightness)
    os << *r.brightness;
  else
    os << "none";
  return os << "}";
}

inline std::ostream& operator<<(std::ostream& os, const ProfileTemperatureReport& r) {
  return os << "ProfileTemperature{" << r.profile << ", " << r.tempF << "}";
}

inline std::ostream& operator<<(std::ostream& os, const HeatModeReport& r) {
  return os << "HeatMode{" << r.profile << ", " << r.code << "}";
}

inline std::ostream& operator<<(std::ostream& os, const HoldTimeReport& r) {
  return os << "HoldTime{" << r.profile << ", " << r.seconds << "}";
}

// The halves are named by the report opcodes, AA for the first and AB for the second, so a mix-up
// of the two is visible at once.
inline std::ostream& operator<<(std::ostream& os, const CurveReport& r) {
  os << "Curve{" << (r.secondHalf ? "AB" : "AA") << ", profile " << r.profile << ",";
  for (const CurvePoint& p : r.points) os << " " << p;
  return os << "}";
}

inline std::ostream& operator<<(std::ostream& os, const StatisticsReport& r) {
  const RigStats& s = r.stats;
  return os << "Statistics{fav " << s.favoriteTempF << ", cycles " << s.totalHeatingCycles
            << ", day " << s.mostCyclesInADay << ", charges " << s.totalChargeCycles << ", profile "
            << s.favoriteHeatingProfile << ", hold " << s.favoriteHoldTime << ", total "
            << s.totalTimeSeconds << "}";
}

inline std::ostream& operator<<(std::ostream& os, const TotalTimeReport& r) {
  return os << "TotalTime{" << r.totalTimeSeconds << "}";
}

inline std::ostream& operator<<(std::ostream& os, const SerialReport& r) {
  return os << "Serial{\"" << r.serial << "\"}";
}

// googletest looks for this name when it prints a value. The generic lambda is compiled for each
// alternative of the variant, so a new report type needs its own operator<< here before tests that
// include this header will build.
inline void PrintTo(const Report& report, std::ostream* os) {
  std::visit([os](const auto& r) { *os << r; }, report);
}

}  // namespace trovik::rig
