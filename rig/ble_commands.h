#pragma once

#include <string>
#include <vector>

#include "core/command_table.h"

// The contract between the BLE bridge's two halves: host command names with their argument
// members, and the event names. The host registers the commands with these specs; the core's
// BleClient and the test fakes use the same declarations.
namespace trovik::ble {

inline constexpr const char* CMD_INIT = "ble_init";
inline constexpr const char* CMD_SCAN_START = "ble_scan_start";
inline constexpr const char* CMD_SCAN_STOP = "ble_scan_stop";
inline constexpr const char* CMD_CONNECT = "ble_connect";
inline constexpr const char* CMD_DISCONNECT = "ble_disconnect";
inline constexpr const char* CMD_WRITE = "ble_write";
inline constexpr const char* CMD_READ = "ble_read";
inline constexpr const char* CMD_START_NOTIFICATIONS = "ble_start_notifications";
inline constexpr const char* CMD_STOP_NOTIFICATIONS = "ble_stop_notifications";

inline constexpr const char* EVENT_SCAN = "ble:scan";
inline constexpr const char* EVENT_NOTIFY = "ble:notify";
inline constexpr const char* EVENT_DISCONNECTED = "ble:disconnected";

struct CommandSpec {
  const char* name;
  std::vector<ArgSpec> args;
};

// The nine commands in registration order.
inline std::vector<CommandSpec> commandSpecs() {
  const std::vector<ArgSpec> characteristic{
      {"deviceId", ArgType::Text}, {"service", ArgType::Text}, {"characteristic", ArgType::Text}};
  std::vector<ArgSpec> write = characteristic;
  write.push_back({"value", ArgType::List});
  return {
      {CMD_INIT, {}},
      {CMD_SCAN_START, {{"services", ArgType::List}}},
      {CMD_SCAN_STOP, {}},
      {CMD_CONNECT, {{"deviceId", ArgType::Text}, {"timeoutMs", ArgType::UnsignedInteger}}},
      {CMD_DISCONNECT, {{"deviceId", ArgType::Text}}},
      {CMD_WRITE, write},
      {CMD_READ, characteristic},
      {CMD_START_NOTIFICATIONS, characteristic},
      {CMD_STOP_NOTIFICATIONS, characteristic},
  };
}

}  // namespace trovik::ble
