#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "rig/rig_types.h"

namespace trovik::rigsim {

// How the rig's write characteristic accepts writes: the GATT flags it shows.
enum class WriteFlags { Both, WithResponseOnly, WithoutResponseOnly };

// One simulated rig as given on the command line.
struct RigConfig {
  rig::DeviceType model = rig::DeviceType::Switch2;
  std::string address = "C0:FF:EE:00:00:01";
  std::string name = "Switch 2";
  std::string serial = "SW2A0001";
  std::string firmware = "SW2-261215-1.4";  // a firmware with quick adjust
  int battery = 80;
  bool charging = false;
  WriteFlags writeFlags = WriteFlags::Both;
  int rssi = -58;
  // Time from the start of a discovery until the rig's first advertisement is seen.
  int appearMs = 100;
  bool on = true;
  // The stored curve of profile 5 (the Custom profile); the rig reports it as it is, even
  // when it rises or falls faster than the rig could heat or cool.
  rig::Curve customCurve{{450, 0}, {500, 20}, {540, 45}};
};

// Reads one --rig value: comma-separated key=value pairs (model, address, name, serial,
// firmware, battery, charging, write, rssi, appear, on, curve). Missing keys keep the
// defaults; a Switch Go gets its own default name and serial unless given. `curve` is profile
// 5's curve as 1–6 points "°F@seconds" joined by "/", e.g. 400@0/600@5.
Result<RigConfig> parseRigConfig(std::string_view text);

// "AA:BB:CC:DD:EE:FF" with upper-case hex digits, or an error.
Result<std::string> normaliseAddress(std::string_view text);

}  // namespace trovik::rigsim
