#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/command_table.h"
#include "core/virtual_clock.h"
#include "rig/ble_commands.h"
#include "rig/rig_types.h"

namespace trovik::testing {

// The host half of the BLE bridge as a fake: the nine ble_* commands registered on a real
// CommandTable from the shared declarations, every call recorded with its arguments and time,
// and the three events emitted on request. Like the host, it keeps a table of connected ids:
// writes, reads and subscriptions for an id not in it fail with "Not connected", and
// ble_disconnect of a connected id emits "ble:disconnected".
class FakeBleBridge {
 public:
  struct Call {
    std::string name;
    Json args;
    std::int64_t atMs;
  };

  explicit FakeBleBridge(VirtualClock& clock) : clock_(clock) {
    for (const auto& spec : ble::commandSpecs()) {
      std::string name = spec.name;
      table.add(name, spec.args, [this, name](Json args) { return handle(name, std::move(args)); });
    }
  }

  // Every later call of `command` fails with `error` (until cleared with an empty optional).
  void failWith(const std::string& command, std::optional<std::string> error) {
    if (error)
      failures_[command] = *error;
    else
      failures_.erase(command);
  }
  // The next `times` calls of `command` fail with `error`.
  void failNext(const std::string& command, std::string error, int times = 1) {
    for (int i = 0; i < times; ++i) oneOffFailures_[command].push_back(error);
  }
  // Calls of `command` answer only after `delay` on the virtual clock.
  void delay(const std::string& command, std::chrono::milliseconds d) { delays_[command] = d; }

  // Events as the host pushes them.
  void advertise(const std::string& deviceId, std::optional<std::string> name,
                 std::optional<int> rssi, std::vector<std::string> uuids = {}) {
    table.emit(ble::EVENT_SCAN, {{"deviceId", deviceId},
                                 {"name", name ? Json(*name) : Json(nullptr)},
                                 {"rssi", rssi ? Json(*rssi) : Json(nullptr)},
                                 {"uuids", uuids}});
  }
  void notify(const std::string& deviceId, const std::string& service,
              const std::string& characteristic, const rig::Bytes& value) {
    table.emit(ble::EVENT_NOTIFY, {{"deviceId", deviceId},
                                   {"service", service},
                                   {"characteristic", characteristic},
                                   {"value", value}});
  }
  // The rig went away: the id leaves the table and the page hears of it once.
  void drop(const std::string& deviceId) {
    if (connected.erase(deviceId) != 0)
      table.emit(ble::EVENT_DISCONNECTED, {{"deviceId", deviceId}});
  }

  std::vector<Call> callsOf(const std::string& command) const {
    std::vector<Call> out;
    for (const auto& c : calls)
      if (c.name == command) out.push_back(c);
    return out;
  }
  std::size_t count(const std::string& command) const { return callsOf(command).size(); }
  // The byte values of every ble_write so far, in order.
  std::vector<rig::Bytes> writtenFrames() const {
    std::vector<rig::Bytes> out;
    for (const auto& c : callsOf(ble::CMD_WRITE)) out.push_back(c.args["value"].get<rig::Bytes>());
    return out;
  }

  CommandTable table;
  std::vector<Call> calls;
  std::set<std::string> connected;
  bool scanning = false;
  // What ble_read answers.
  rig::Bytes readValue;

 private:
  Task<CommandResult> handle(std::string name, Json args) {
    calls.push_back({name, args, clock_.nowMs()});
    if (auto it = delays_.find(name); it != delays_.end()) co_await sleepFor(clock_, it->second);
    if (auto it = oneOffFailures_.find(name); it != oneOffFailures_.end() && !it->second.empty()) {
      std::string error = it->second.front();
      it->second.erase(it->second.begin());
      co_return fail(error);
    }
    if (auto it = failures_.find(name); it != failures_.end()) co_return fail(it->second);
    co_return apply(name, args);
  }

  CommandResult apply(const std::string& name, const Json& args) {
    const std::string id = args.is_object() && args.contains("deviceId") ? args["deviceId"] : "";
    if (name == ble::CMD_SCAN_START) scanning = true;
    if (name == ble::CMD_SCAN_STOP) scanning = false;
    if (name == ble::CMD_CONNECT) connected.insert(id);
    if (name == ble::CMD_DISCONNECT) drop(id);
    const bool needsLink = name == ble::CMD_WRITE || name == ble::CMD_READ ||
                           name == ble::CMD_START_NOTIFICATIONS ||
                           name == ble::CMD_STOP_NOTIFICATIONS;
    if (needsLink && connected.count(id) == 0) return fail("Not connected");
    if (name == ble::CMD_READ) return Json(readValue);
    return Json(nullptr);
  }

  VirtualClock& clock_;
  std::map<std::string, std::string> failures_;
  std::map<std::string, std::vector<std::string>> oneOffFailures_;
  std::map<std::string, std::chrono::milliseconds> delays_;
};

}  // namespace trovik::testing
