#pragma once

#include <string>

#include "rig/rig_types.h"

namespace trovik::rig {

// The GATT services and characteristics of one rig model, as lower-case 128-bit UUID texts.
struct GattLayout {
  std::string advertisedService;     // scan and chooser filter
  std::string frameService;          // holds the two frame characteristics
  std::string writeCharacteristic;   // central to rig
  std::string notifyCharacteristic;  // rig to central
};

const GattLayout& gattLayout(DeviceType type);

// The firmware revision is the Software Revision String of the Device Information service.
inline constexpr const char* DEVICE_INFORMATION_SERVICE = "0000180a-0000-1000-8000-00805f9b34fb";
inline constexpr const char* SOFTWARE_REVISION_CHARACTERISTIC =
    "00002a28-0000-1000-8000-00805f9b34fb";

}  // namespace trovik::rig
