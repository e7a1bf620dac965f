#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/host_commands.h"
#include "rig/device_chooser.h"
#include "rig/rig_types.h"

namespace trovik::rig {

using ScanCallback = std::function<void(const ScanResult&)>;
using DropCallback = std::function<void(const std::string& deviceId)>;
using DataCallback = std::function<void(const Bytes& value)>;

// The page half of the BLE bridge: the BLE client operations the rig service uses, mapped
// onto the host's ble_* commands and its "ble:scan", "ble:notify" and "ble:disconnected"
// events. Failures are the failed command's error text.
class BleClient {
 public:
  static constexpr Duration DEFAULT_CONNECT_TIMEOUT{10000};
  static constexpr const char* CHOOSER_CANCELLED = "User cancelled device chooser";

  BleClient(HostCommands& host, DeviceChooser& chooser);
  BleClient(const BleClient&) = delete;
  BleClient& operator=(const BleClient&) = delete;

  Task<Result<void>> initialize();
  Task<Result<void>> requestLEScan(std::vector<std::string> services, ScanCallback onResult);
  Task<Result<void>> stopLEScan();
  // Shows the chooser fed by a scan of `services`; the picked device, the cancel error or the
  // scan's error. The chooser is closed and the scan stopped however it ends.
  Task<Result<ChosenDevice>> requestDevice(std::vector<std::string> services);
  Task<Result<void>> connect(std::string deviceId, DropCallback onDrop,
                             std::optional<Duration> timeout = std::nullopt);
  Task<Result<void>> disconnect(std::string deviceId);
  // The desktop host knows no previously permitted devices.
  std::vector<std::string> getDevices() const { return {}; }
  Task<Result<void>> startNotifications(std::string deviceId, std::string service,
                                        std::string characteristic, DataCallback onData);
  Task<Result<void>> stopNotifications(std::string deviceId, std::string service,
                                       std::string characteristic);
  Task<Result<void>> write(std::string deviceId, std::string service, std::string characteristic,
                           Bytes value);
  Task<Result<Bytes>> read(std::string deviceId, std::string service, std::string characteristic);

  // "device|service|characteristic" with both UUIDs in lower case.
  static std::string notificationKey(const std::string& deviceId, const std::string& service,
                                     const std::string& characteristic);

 private:
  void ensureSubscribed();
  void onScan(const Json& payload);
  void onNotify(const Json& payload);
  void onDisconnected(const Json& payload);
  Task<Result<void>> invokeVoid(std::string name, Json args);

  HostCommands& host_;
  DeviceChooser& chooser_;
  std::vector<Subscription> subscriptions_;
  ScanCallback scanCallback_;
  std::map<std::string, DropCallback> dropCallbacks_;
  std::map<std::string, DataCallback> dataCallbacks_;
};

}  // namespace trovik::rig
