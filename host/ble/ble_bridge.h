#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/command_table.h"
#include "core/log.h"
#include "host/ble/ble_backend.h"

namespace trovik::ble {

// Time limits of the radio steps.
inline constexpr Duration MIN_CONNECT_WINDOW{1000};
inline constexpr Duration SEARCH_POLL{200};
inline constexpr Duration DISCOVERY_LIMIT{15'000};
inline constexpr Duration OPERATION_LIMIT{10'000};

// The host half of the BLE bridge: the nine ble_* host commands and the "ble:scan",
// "ble:notify" and "ble:disconnected" events, over a BleBackend.
//
// Everything runs on the loop thread, so the adapter slot, the scan filter and the
// connection table are only touched between suspensions and need no lock; each command
// copies what it needs out of them before it waits on the radio, and every wait has a limit.
class BleBridge {
 public:
  BleBridge(BleBackend& backend, Clock& clock, CommandTable& table, Logger& log);
  BleBridge(const BleBridge&) = delete;
  BleBridge& operator=(const BleBridge&) = delete;

  // Adds the nine commands to the table.
  void registerCommands();

  Task<CommandResult> init();
  Task<CommandResult> scanStart(Json services);
  Task<CommandResult> scanStop();
  Task<CommandResult> connect(std::string deviceId, std::uint64_t timeoutMs);
  Task<CommandResult> disconnect(std::string deviceId);
  Task<CommandResult> write(std::string deviceId, std::string service, std::string characteristic,
                            Json value);
  Task<CommandResult> read(std::string deviceId, std::string service, std::string characteristic);
  Task<CommandResult> startNotifications(std::string deviceId, std::string service,
                                         std::string characteristic);
  Task<CommandResult> stopNotifications(std::string deviceId, std::string service,
                                        std::string characteristic);

 private:
  // One connected peripheral, keyed by the id text the page gave.
  struct Link {
    std::string peripheral;  // the backend's id
    std::vector<GattCharacteristic> characteristics;
    Subscription notifications;
  };
  struct Target {
    std::string peripheral;
    GattCharacteristic characteristic;
  };

  Task<Result<void>> ensureAdapter();
  std::optional<std::string> findPeripheral(const std::string& deviceId) const;
  Task<Result<Target>> lookup(const std::string& deviceId, const std::string& service,
                              const std::string& characteristic);
  // Runs `op` on the looked-up characteristic within OPERATION_LIMIT: the command answers with
  // the value read (null for the other operations), the backend's error, or `timedOut`.
  template <class Op>
  Task<CommandResult> onCharacteristic(std::string deviceId, std::string service,
                                       std::string characteristic, const char* timedOut, Op op);
  void onAdapterEvent(const AdapterEvent& event);
  void emitScan(const std::string& peripheral);
  void disconnectRoutine(const std::string& deviceId);
  Task<void> disconnectQuietly(std::string peripheral);

  BleBackend& backend_;
  Clock& clock_;
  CommandTable& table_;
  Logger& log_;
  bool adapterHeld_ = false;
  std::optional<std::vector<std::string>> scanFilter_;
  std::map<std::string, Link> links_;
};

}  // namespace trovik::ble
