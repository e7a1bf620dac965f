#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/host_commands.h"
#include "core/one_shot.h"
#include "core/result.h"

namespace trovik::ble {

using Bytes = std::vector<std::uint8_t>;

// What a peripheral advertises. UUIDs are lower-case hyphenated texts.
struct Advertisement {
  std::optional<std::string> name;
  std::optional<int> rssi;
  std::vector<std::string> uuids;
};

// A discovered characteristic: its service and own UUID, its GATT property flags in BlueZ's
// spelling ("read", "write", "write-without-response", "notify", …) and the backend's handle.
struct GattCharacteristic {
  std::string service;
  std::string uuid;
  std::vector<std::string> flags;
  std::string handle;
  bool hasFlag(const std::string& flag) const;
};

struct AdapterEvent {
  enum class Kind { Discovered, Updated, Disconnected };
  Kind kind;
  std::string deviceId;
};

struct Notification {
  std::string service;
  std::string characteristic;
  Bytes value;
};

// The operating system's Bluetooth stack as the bridge sees it. Device ids are the
// backend's own upper-case addresses. Operations answer through a OneShot; the bridge puts
// its own time limits on them, so an answer may come after nobody waits for it any more.
class BleBackend {
 public:
  virtual ~BleBackend() = default;

  // Where adapter events go once the adapter is open.
  virtual void setEventSink(std::function<void(const AdapterEvent&)> sink) = 0;
  // Opens the first adapter and its event stream; "No Bluetooth adapter found" without one.
  virtual OneShot<Result<void>> openAdapter() = 0;
  // Unfiltered discovery; starting while already discovering succeeds.
  virtual OneShot<Result<void>> startScan() = 0;
  virtual OneShot<Result<void>> stopScan() = 0;

  virtual std::vector<std::string> knownDevices() const = 0;
  virtual std::optional<Advertisement> advertisement(const std::string& id) const = 0;
  virtual bool isConnected(const std::string& id) const = 0;

  virtual OneShot<Result<void>> connect(const std::string& id) = 0;
  // Waits until the link's services are resolved and lists their characteristics.
  virtual OneShot<Result<std::vector<GattCharacteristic>>> discoverServices(
      const std::string& id) = 0;
  // Value notifications of the peripheral's subscribed characteristics until the
  // subscription is dropped.
  virtual Result<Subscription> openNotifications(
      const std::string& id, std::function<void(const Notification&)> onValue) = 0;
  virtual OneShot<Result<void>> disconnect(const std::string& id) = 0;

  virtual OneShot<Result<void>> write(const std::string& id, const GattCharacteristic& c,
                                      const Bytes& value, bool withResponse) = 0;
  virtual OneShot<Result<Bytes>> read(const std::string& id, const GattCharacteristic& c) = 0;
  virtual OneShot<Result<void>> subscribe(const std::string& id, const GattCharacteristic& c) = 0;
  virtual OneShot<Result<void>> unsubscribe(const std::string& id, const GattCharacteristic& c) = 0;
};

}  // namespace trovik::ble
