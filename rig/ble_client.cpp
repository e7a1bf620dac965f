/*
 * Turns BLE operations into host commands and host events back into callbacks. An operation packs
 * its arguments as JSON and awaits the command's answer, while events arrive on their own through
 * subscriptions and are routed to one scan callback, a drop callback per device and a data
 * callback per characteristic. Callbacks are stored before the command goes out and removed if it
 * fails. Only initialize, requestLEScan and connect make the subscriptions, so one of them has to
 * run before notifications can arrive.
 */
#include "rig/ble_client.h"

#include <algorithm>
#include <cctype>

#include "rig/ble_commands.h"

namespace trovik::rig {
namespace {

std::string lower(std::string text) {
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char above 127 may be.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// A missing member and one of another type both give none, so callers need a single test.
std::optional<std::string> optionalText(const Json& payload, const char* member) {
  auto it = payload.find(member);
  if (it == payload.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// A JSON list of integers 0-255; none when anything else is in it.
std::optional<Bytes> bytesFromJson(const Json& list) {
  if (!list.is_array()) return std::nullopt;
  Bytes out;
  out.reserve(list.size());
  for (const Json& v : list) {
    // A number written as 3.0 is a float in JSON and makes the whole list fail.
    if (!v.is_number_integer()) return std::nullopt;
    const auto n = v.get<std::int64_t>();
    // An unsigned number too large for int64 turns negative in the conversion, so it is refused
    // here as well.
    if (n < 0 || n > 255) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(n));
  }
  return out;
}

Json characteristicArgs(const std::string& deviceId, const std::string& service,
                        const std::string& characteristic) {
  return {{"deviceId", deviceId},
          {"service", lower(service)},
          {"characteristic", lower(characteristic)}};
}

}  // namespace

BleClient::BleClient(HostCommands& host, DeviceChooser& chooser) : host_(host), chooser_(chooser) {}

// Service and characteristic are lowered because the host may spell UUIDs in another case than the
// caller; the device id is kept exactly as given.
std::string BleClient::notificationKey(const std::string& deviceId, const std::string& service,
                                       const std::string& characteristic) {
  return deviceId + "|" + lower(service) + "|" + lower(characteristic);
}

void BleClient::ensureSubscribed() {
  // The filled list doubles as the "already subscribed" mark, so repeated calls do not deliver an
  // event twice.
  if (!subscriptions_.empty()) return;
  subscriptions_.push_back(host_.listen(ble::EVENT_SCAN, [this](const Json& p) { onScan(p); }));
  subscriptions_.push_back(host_.listen(ble::EVENT_NOTIFY, [this](const Json& p) { onNotify(p); }));
  subscriptions_.push_back(
      host_.listen(ble::EVENT_DISCONNECTED, [this](const Json& p) { onDisconnected(p); }));
}

void BleClient::onScan(const Json& payload) {
  // Results that arrive after the scan callback was cleared are dropped here.
  if (!scanCallback_) return;
  auto id = optionalText(payload, "deviceId");
  if (!id) return;
  // Only the device id is required; a missing name or rssi stays empty, and uuids that are not
  // text are skipped.
  ScanResult result{*id, optionalText(payload, "name"), std::nullopt, {}};
  if (auto it = payload.find("rssi"); it != payload.end() && it->is_number_integer())
    result.rssi = it->get<int>();
  if (auto it = payload.find("uuids"); it != payload.end() && it->is_array())
    for (const Json& u : *it)
      if (u.is_string()) result.uuids.push_back(u.get<std::string>());
  // The callback may stop the scan; call a copy.
  ScanCallback callback = scanCallback_;
  callback(result);
}

void BleClient::onNotify(const Json& payload) {
  auto id = optionalText(payload, "deviceId");
  auto service = optionalText(payload, "service");
  auto characteristic = optionalText(payload, "characteristic");
  auto value = payload.contains("value") ? bytesFromJson(payload["value"]) : std::nullopt;
  // One bad byte in the value drops the whole notification rather than passing on a shortened one.
  if (!id || !service || !characteristic || !value) return;
  auto it = dataCallbacks_.find(notificationKey(*id, *service, *characteristic));
  if (it == dataCallbacks_.end()) return;
  // Called through a copy, since the callback may stop its own notifications and so erase the map
  // entry it is running from.
  DataCallback callback = it->second;
  callback(*value);
}

void BleClient::onDisconnected(const Json& payload) {
  auto id = optionalText(payload, "deviceId");
  if (!id) return;
  DropCallback drop;
  if (auto it = dropCallbacks_.find(*id); it != dropCallbacks_.end()) {
    // Taken out of the map before it is called, so one drop is reported once and the callback can
    // connect again without its new entry being erased.
    drop = std::move(it->second);
    dropCallbacks_.erase(it);
  }
  // The bar ends the id: "AB|" matches the keys of device AB but not those of device ABC.
  const std::string prefix = *id + "|";
  std::erase_if(dataCallbacks_, [&](const auto& entry) { return entry.first.starts_with(prefix); });
  if (drop) drop(*id);
}

Task<Result<void>> BleClient::invokeVoid(std::string name, Json args) {
  CommandResult r = co_await host_.invoke(std::move(name), std::move(args));
  if (!r) co_return fail(r.error());
  co_return Result<void>{};
}

Task<Result<void>> BleClient::initialize() {
  ensureSubscribed();
  Result<void> r = co_await invokeVoid(ble::CMD_INIT, Json::object());
  co_return r;
}

Task<Result<void>> BleClient::requestLEScan(std::vector<std::string> services,
                                            ScanCallback onResult) {
  ensureSubscribed();
  // There is one scan callback, so a new scan takes over from the one before.
  scanCallback_ = std::move(onResult);
  Json list = Json::array();
  for (auto& s : services) list.push_back(lower(std::move(s)));
  Json args{{"services", std::move(list)}};
  Result<void> r = co_await invokeVoid(ble::CMD_SCAN_START, std::move(args));
  if (!r) scanCallback_ = nullptr;
  co_return r;
}

Task<Result<void>> BleClient::stopLEScan() {
  // Cleared before the command is sent, so results still on their way are ignored even if stopping
  // fails.
  scanCallback_ = nullptr;
  Result<void> r = co_await invokeVoid(ble::CMD_SCAN_STOP, Json::object());
  co_return r;
}

Task<Result<ChosenDevice>> BleClient::requestDevice(std::vector<std::string> services) {
  OneShot<std::optional<ChosenDevice>> choice;
  chooser_.open(choice);
  ScanCallback onResult = [this](const ScanResult& r) { chooser_.showScanResult(r); };
  Result<void> scan = co_await requestLEScan(std::move(services), std::move(onResult));
  std::optional<ChosenDevice> picked;
  // The choice is awaited only when the scan started; otherwise the scan's error is returned below
  // without waiting for the user. An empty choice means cancelled.
  if (scan) picked = co_await choice;
  chooser_.close();
  (void)co_await stopLEScan();  // a failing stop changes nothing for the caller
  if (!scan) co_return fail(scan.error());
  if (!picked) co_return fail(CHOOSER_CANCELLED);
  co_return *picked;
}

Task<Result<void>> BleClient::connect(std::string deviceId, DropCallback onDrop,
                                      std::optional<Duration> timeout) {
  ensureSubscribed();
  // Stored ahead of the command so that a drop during connecting is not missed. An empty onDrop
  // removes the callback left by an earlier connection to the device.
  if (onDrop)
    dropCallbacks_[deviceId] = std::move(onDrop);
  else
    dropCallbacks_.erase(deviceId);
  const auto ms = timeout.value_or(DEFAULT_CONNECT_TIMEOUT).count();
  Json args{{"deviceId", deviceId}, {"timeoutMs", ms}};
  Result<void> r = co_await invokeVoid(ble::CMD_CONNECT, std::move(args));
  if (!r) dropCallbacks_.erase(deviceId);
  co_return r;
}

// Leaves the drop and data callbacks in place: a disconnected event from the host clears them, and
// it calls the drop callback for a requested disconnect too.
Task<Result<void>> BleClient::disconnect(std::string deviceId) {
  Json args{{"deviceId", std::move(deviceId)}};
  co_return co_await invokeVoid(ble::CMD_DISCONNECT, std::move(args));
}

Task<Result<void>> BleClient::startNotifications(std::string deviceId, std::string service,
                                                 std::string characteristic, DataCallback onData) {
  const std::string key = notificationKey(deviceId, service, characteristic);
  // Stored first, because the first value may arrive before the command's answer does.
  dataCallbacks_[key] = std::move(onData);
  Result<void> r = co_await invokeVoid(ble::CMD_START_NOTIFICATIONS,
                                       characteristicArgs(deviceId, service, characteristic));
  if (!r) dataCallbacks_.erase(key);
  co_return r;
}

Task<Result<void>> BleClient::stopNotifications(std::string deviceId, std::string service,
                                                std::string characteristic) {
  // Erased first, so late values are dropped whatever the command answers.
  dataCallbacks_.erase(notificationKey(deviceId, service, characteristic));
  co_return co_await invokeVoid(ble::CMD_STOP_NOTIFICATIONS,
                                characteristicArgs(deviceId, service, characteristic));
}

Task<Result<void>> BleClient::write(std::string deviceId, std::string service,
                                    std::string characteristic, Bytes value) {
  Json args = characteristicArgs(deviceId, service, characteristic);
  args["value"] = Json(value);
  co_return co_await invokeVoid(ble::CMD_WRITE, std::move(args));
}

Task<Result<Bytes>> BleClient::read(std::string deviceId, std::string service,
                                    std::string characteristic) {
  Json args = characteristicArgs(deviceId, service, characteristic);
  CommandResult r = co_await host_.invoke(ble::CMD_READ, std::move(args));
  if (!r) co_return fail(r.error());
  auto bytes = bytesFromJson(*r);
  // An empty list is a valid read of zero bytes; only an answer that is not a list of bytes fails.
  if (!bytes) co_return fail("ble_read returned no byte list");
  co_return std::move(*bytes);
}

}  // namespace trovik::rig
