#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/one_shot.h"

namespace trovik::rig {

// One advertisement seen by a scan, as the page half hands it on.
struct ScanResult {
  std::string deviceId;
  std::optional<std::string> name;  // the device name; the advertised local name is the same
  std::optional<int> rssi;          // dBm
  std::vector<std::string> uuids;
};

// The device the user picked in the chooser.
struct ChosenDevice {
  std::string deviceId;
  std::optional<std::string> name;
  bool operator==(const ChosenDevice&) const = default;
};

// The modal device chooser of a manual connect. BleClient opens it, feeds it every scan result
// while it is open and closes it however the choice ended. The chooser sets `choice` once: the
// picked device, or none when the user cancelled.
class DeviceChooser {
 public:
  virtual ~DeviceChooser() = default;
  virtual void open(OneShot<std::optional<ChosenDevice>> choice) = 0;
  virtual void showScanResult(const ScanResult& result) = 0;
  virtual void close() = 0;
};

}  // namespace trovik::rig
