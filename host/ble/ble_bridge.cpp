/*
 * Turns commands into calls on a BleBackend, and backend events into events on the command table.
 * Init, scan start and connect open the adapter first; connect then finds the peripheral,
 * connects, discovers its characteristics and stores them in links_. Read, write and the
 * notification commands share onCharacteristic, which looks in links_ and so needs a finished
 * connect. The disconnect command and a loss reported by the adapter both end in
 * disconnectRoutine, which drops the link and announces it. scanFilter_ doubles as the sign that
 * the page has a scan running.
 */
#include "host/ble/ble_bridge.h"

#include <algorithm>
#include <cctype>
#include <type_traits>

#include "host/ble/uuid_text.h"
#include "rig/ble_commands.h"

namespace trovik::ble {
namespace {

// The sizes are compared first because std::equal with three iterators reads as many characters
// from b as a has. The cast matters too: toupper is undefined for a negative char.
bool sameIdIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

// The error names the rejected text. On success the parser's form of the UUID is returned, and
// that form is what the scan filter and lookup compare.
Result<std::string> uuidArg(const std::string& text) {
  auto uuid = parseUuid(text);
  if (!uuid) return fail("bad uuid " + text + ": " + uuid.error());
  return uuid;
}

// Each element is checked before it is narrowed, so 256 or -1 is an error and does not wrap to 0
// or 255. A float such as 7.0 is refused too; an empty list gives empty Bytes.
Result<Bytes> bytesArg(const Json& value) {
  Bytes out;
  for (const Json& b : value) {
    if (!b.is_number_integer() || b.get<std::int64_t>() < 0 || b.get<std::int64_t>() > 255)
      return fail("invalid args `value` for command `ble_write`: expected a list of bytes (0-255)");
    out.push_back(static_cast<std::uint8_t>(b.get<int>()));
  }
  return out;
}

Json bytesJson(const Bytes& bytes) {
  // An explicit array, so that no bytes become [] and not the null of a default Json.
  Json out = Json::array();
  for (std::uint8_t b : bytes) out.push_back(b);
  return out;
}

}  // namespace

bool GattCharacteristic::hasFlag(const std::string& flag) const {
  // Whole strings are compared, so "write" does not match "write-without-response".
  return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

BleBridge::BleBridge(BleBackend& backend, Clock& clock, CommandTable& table, Logger& log)
    : backend_(backend), clock_(clock), table_(table), log_(log) {
  // The sink captures this without owning it, so the backend must not deliver events once the
  // bridge is gone.
  backend_.setEventSink([this](const AdapterEvent& e) { onAdapterEvent(e); });
}

void BleBridge::registerCommands() {
  // Names and argument specs come from commandSpecs(); the chain below only picks the handler. A
  // new spec needs a branch here as well, or it is added with an empty handler.
  for (const CommandSpec& spec : commandSpecs()) {
    const std::string name = spec.name;
    CommandHandler handler;
    if (name == CMD_INIT) {
      handler = [this](const Json&) { return init(); };
    } else if (name == CMD_SCAN_START) {
      // Handlers with arguments take the Json by value: the non-const operator[] needs a mutable
      // object, and the fields become by-value parameters that the coroutine keeps across its
      // waits.
      handler = [this](Json a) { return scanStart(a["services"]); };
    } else if (name == CMD_SCAN_STOP) {
      handler = [this](const Json&) { return scanStop(); };
    } else if (name == CMD_CONNECT) {
      handler = [this](Json a) {
        return connect(a["deviceId"], a["timeoutMs"].get<std::uint64_t>());
      };
    } else if (name == CMD_DISCONNECT) {
      handler = [this](Json a) { return disconnect(a["deviceId"]); };
    } else if (name == CMD_WRITE) {
      handler = [this](Json a) {
        return write(a["deviceId"], a["service"], a["characteristic"], a["value"]);
      };
    } else if (name == CMD_READ) {
      handler = [this](Json a) { return read(a["deviceId"], a["service"], a["characteristic"]); };
    } else if (name == CMD_START_NOTIFICATIONS) {
      handler = [this](Json a) {
        return startNotifications(a["deviceId"], a["service"], a["characteristic"]);
      };
    } else if (name == CMD_STOP_NOTIFICATIONS) {
      handler = [this](Json a) {
        return stopNotifications(a["deviceId"], a["service"], a["characteristic"]);
      };
    }
    table_.add(name, spec.args, std::move(handler));
  }
}

Task<Result<void>> BleBridge::ensureAdapter() {
  // After the first success this returns without a wait. Commands that arrive before the first
  // open has finished each call openAdapter themselves.
  if (adapterHeld_) co_return Result<void>{};
  // Nothing is kept on failure, so the next command tries again.
  auto opened = co_await backend_.openAdapter().waitFor(clock_, OPERATION_LIMIT);
  // waitFor answers in two layers: an empty optional when the limit passed, otherwise the
  // backend's own Result. Both have to be tested before the value is used.
  if (!opened) co_return fail("No Bluetooth adapter found");
  if (opened->ok()) adapterHeld_ = true;
  co_return *opened;
}

Task<CommandResult> BleBridge::init() {
  auto adapter = co_await ensureAdapter();
  if (!adapter) co_return fail(adapter.error());
  co_return Json(nullptr);
}

Task<CommandResult> BleBridge::scanStart(Json services) {
  auto adapter = co_await ensureAdapter();
  if (!adapter) co_return fail(adapter.error());
  // The list is parsed into a local first, so a bad UUID leaves scanFilter_, and a scan already
  // running, as they were.
  std::vector<std::string> filter;
  for (const Json& s : services) {
    // An element that is not a string goes to the parser as its JSON text, so the number 6159 is
    // parsed as "6159".
    const std::string text = s.is_string() ? s.get<std::string>() : s.dump();
    auto uuid = uuidArg(text);
    if (!uuid) co_return fail(uuid.error());
    filter.push_back(*uuid);
  }
  // Set before the wait, because emitScan drops events while the filter is unset and devices may
  // be reported before startScan answers. An empty list still counts as set.
  scanFilter_ = filter;
  auto started = co_await backend_.startScan().waitFor(clock_, OPERATION_LIMIT);
  if (!started || !started->ok()) {
    // Unset again, or connect would take it that the page is scanning and start no search of its
    // own.
    scanFilter_.reset();
    co_return fail(started ? started->error() : "Scan start timed out");
  }
  co_return Json(nullptr);
}

Task<CommandResult> BleBridge::scanStop() {
  // The filter is taken and cleared in one step before any wait, so scan events stop at once and a
  // second call returns here.
  if (!std::exchange(scanFilter_, std::nullopt)) co_return Json(nullptr);
  auto adapter = co_await ensureAdapter();
  if (adapter) co_await backend_.stopScan().waitFor(clock_, OPERATION_LIMIT);
  co_return Json(nullptr);
}

// Returns the backend's own spelling of the id, which later backend calls use and onAdapterEvent
// compares exactly.
std::optional<std::string> BleBridge::findPeripheral(const std::string& deviceId) const {
  for (const std::string& id : backend_.knownDevices())
    if (sameIdIgnoringCase(id, deviceId)) return id;
  return std::nullopt;
}

Task<CommandResult> BleBridge::connect(std::string deviceId, std::uint64_t timeoutMs) {
  auto adapter = co_await ensureAdapter();
  if (!adapter) co_return fail(adapter.error());
  // The timeout is capped at INT32_MAX before the signed cast, then raised to the minimum: 300
  // becomes 1000 and 5000 stays. The deadline is set after ensureAdapter, so opening the adapter
  // uses up none of the window.
  const std::int64_t window = std::max<std::int64_t>(
      static_cast<std::int64_t>(std::min<std::uint64_t>(timeoutMs, INT32_MAX)),
      MIN_CONNECT_WINDOW.count());
  const std::int64_t deadline = clock_.nowMs() + window;
  // An id that already has a link answers with success and leaves its notification stream alone.
  // The match is on the page's exact text.
  if (links_.count(deviceId)) co_return Json(nullptr);

  // Search every 200 ms until the deadline, on a scan of our own when the page runs none.
  std::optional<std::string> peripheral = findPeripheral(deviceId);
  // True only when this call started the scan. scanFilter_ stays unset during such a search, so
  // emitScan reports none of its finds to the page.
  bool ownScan = false;
  if (!peripheral && !scanFilter_) {
    auto started = co_await backend_.startScan().waitFor(clock_, OPERATION_LIMIT);
    ownScan = started && started->ok();
    peripheral = findPeripheral(deviceId);
  }
  while (!peripheral && clock_.nowMs() < deadline) {
    co_await sleepFor(clock_, SEARCH_POLL);
    peripheral = findPeripheral(deviceId);
  }
  // The filter is tested again because the page may have started its own scan during the waits,
  // and stopping here would end that one too.
  if (ownScan && !scanFilter_) co_await backend_.stopScan().waitFor(clock_, OPERATION_LIMIT);
  if (!peripheral) co_return fail("Device " + deviceId + " not found");

  // What is left of the window, but at least a second: a device found 4600 ms into a 5000 ms
  // window leaves 400, raised to 1000. The connect step can therefore run past the deadline.
  const Duration connectLimit{
      std::max<std::int64_t>(deadline - clock_.nowMs(), MIN_CONNECT_WINDOW.count())};
  std::optional<std::string> error;
  std::vector<GattCharacteristic> characteristics;
  Subscription notifications;
  auto connected = co_await backend_.connect(*peripheral).waitFor(clock_, connectLimit);
  if (!connected) {
    error = "Connection timed out";
  } else if (!connected->ok()) {
    error = connected->error();
  } else {
    // Discovery has a limit of its own and is not charged to the page's window.
    auto discovered =
        co_await backend_.discoverServices(*peripheral).waitFor(clock_, DISCOVERY_LIMIT);
    if (!discovered) {
      error = "Service discovery timed out";
    } else if (!discovered->ok()) {
      error = discovered->error();
    } else {
      characteristics = std::move(discovered->value());
      // The handler keeps a copy of deviceId because it is called after this coroutine has ended,
      // and so that events carry the page's spelling of the id.
      auto stream =
          backend_.openNotifications(*peripheral, [this, key = deviceId](const Notification& n) {
            table_.emit(EVENT_NOTIFY, {{"deviceId", key},
                                       {"service", n.service},
                                       {"characteristic", n.characteristic},
                                       {"value", bytesJson(n.value)}});
          });
      if (stream)
        notifications = std::move(stream.value());
      else
        error = stream.error();
    }
  }
  if (error) {
    log_.log("[BLE] connect " + deviceId + " failed: " + *error);
    // No half-open link is left behind.
    co_await disconnectQuietly(*peripheral);
    co_return fail(*error);
  }
  // A link already there under this id (a connect that raced this one) is replaced; its
  // notification stream ends with it.
  links_[deviceId] = Link{*peripheral, std::move(characteristics), std::move(notifications)};
  co_return Json(nullptr);
}

Task<void> BleBridge::disconnectQuietly(std::string peripheral) {
  co_await backend_.disconnect(peripheral).waitFor(clock_, OPERATION_LIMIT);
}

Task<CommandResult> BleBridge::disconnect(std::string deviceId) {
  auto link = links_.find(deviceId);
  if (link != links_.end()) {
    // Copied because the link can be erased during the wait, when the adapter reports the loss
    // first. disconnectRoutine then finds no entry and returns, so the page is told once.
    const std::string peripheral = link->second.peripheral;
    co_await disconnectQuietly(peripheral);
    disconnectRoutine(deviceId);
    co_return Json(nullptr);
  }
  // No link under this text, but the adapter may still hold a connection, for example one linked
  // under another letter case. Having nothing to disconnect is answered with null, not an error.
  auto adapter = co_await ensureAdapter();
  if (!adapter) co_return Json(nullptr);
  auto peripheral = findPeripheral(deviceId);
  if (peripheral && backend_.isConnected(*peripheral)) co_await disconnectQuietly(*peripheral);
  co_return Json(nullptr);
}

void BleBridge::disconnectRoutine(const std::string& deviceId) {
  // The link leaves the table before the event goes out, and its stream is reset first so that no
  // notification follows the disconnect.
  auto node = links_.extract(deviceId);
  if (node.empty()) return;
  node.mapped().notifications.reset();
  table_.emit(EVENT_DISCONNECTED, {{"deviceId", deviceId}});
}

void BleBridge::onAdapterEvent(const AdapterEvent& event) {
  if (event.kind != AdapterEvent::Kind::Disconnected) {
    emitScan(event.deviceId);
    return;
  }
  // The table is keyed by the page's text, which may differ in letter case from the
  // adapter's id: every entry on this peripheral ends, each announced under its own key.
  std::vector<std::string> keys;
  // Keys are gathered first because disconnectRoutine removes entries, which would invalidate this
  // loop's iterator.
  for (const auto& [key, link] : links_)
    if (link.peripheral == event.deviceId) keys.push_back(key);
  for (const std::string& key : keys) disconnectRoutine(key);
}

void BleBridge::emitScan(const std::string& peripheral) {
  if (!scanFilter_) return;
  auto ad = backend_.advertisement(peripheral);
  if (!ad) return;
  // One shared UUID is enough: a filter of A and B accepts a device that advertises B and C. An
  // empty filter accepts every device.
  if (!scanFilter_->empty() &&
      std::none_of(ad->uuids.begin(), ad->uuids.end(), [this](const std::string& u) {
        return std::find(scanFilter_->begin(), scanFilter_->end(), u) != scanFilter_->end();
      }))
    return;
  table_.emit(EVENT_SCAN, {{"deviceId", peripheral},
                           {"name", ad->name ? Json(*ad->name) : Json(nullptr)},
                           {"rssi", ad->rssi ? Json(*ad->rssi) : Json(nullptr)},
                           {"uuids", ad->uuids}});
}

Task<Result<BleBridge::Target>> BleBridge::lookup(const std::string& deviceId,
                                                  const std::string& serviceText,
                                                  const std::string& characteristicText) {
  // The UUIDs are parsed before the link is looked up, so a bad one is reported even when nothing
  // is connected.
  auto service = uuidArg(serviceText);
  if (!service) co_return fail(service.error());
  auto characteristic = uuidArg(characteristicText);
  if (!characteristic) co_return fail(characteristic.error());
  auto link = links_.find(deviceId);
  if (link == links_.end()) co_return fail("Not connected");
  // Service and characteristic must both match, as two services can hold the same characteristic
  // UUID. The Target is a copy and stays valid if the link ends during the operation.
  for (const GattCharacteristic& c : link->second.characteristics)
    if (c.uuid == *characteristic && c.service == *service)
      co_return Target{link->second.peripheral, c};
  co_return fail("Characteristic " + *characteristic + " not found in service " + *service);
}

template <class Op>
Task<CommandResult> BleBridge::onCharacteristic(std::string deviceId, std::string service,
                                                std::string characteristic, const char* timedOut,
                                                Op op) {
  // The three strings live in this coroutine's frame, so the references lookup takes hold while it
  // is awaited.
  auto target = co_await lookup(deviceId, service, characteristic);
  if (!target) co_return fail(target.error());
  auto answer = co_await op(*target).waitFor(clock_, OPERATION_LIMIT);
  if (!answer) co_return fail(timedOut);
  if (!answer->ok()) co_return fail(answer->error());
  // Dereferencing answer gives an lvalue, hence the & in the type; without it the test would never
  // hold and a read would answer null.
  if constexpr (std::is_same_v<decltype(*answer), Result<Bytes>&>)
    co_return bytesJson(answer->value());
  else
    co_return Json(nullptr);
}

Task<CommandResult> BleBridge::write(std::string deviceId, std::string service,
                                     std::string characteristic, Json value) {
  // Converted before the lookup, so a bad value is reported first and nothing is sent.
  auto bytes = bytesArg(value);
  if (!bytes) co_return fail(bytes.error());
  // With response when the characteristic offers it, so the rig's acceptance is known.
  // The operation is a local, not built in the co_await's arguments: g++ 12 freed the
  // temporaries made there twice (a lambda with captures next to a std::string).
  auto writeOp = [this, bytes = std::move(bytes.value())](const Target& t) {
    return backend_.write(t.peripheral, t.characteristic, bytes, t.characteristic.hasFlag("write"));
  };
  co_return co_await onCharacteristic(std::move(deviceId), std::move(service),
                                      std::move(characteristic), "Write timed out",
                                      std::move(writeOp));
}

Task<CommandResult> BleBridge::read(std::string deviceId, std::string service,
                                    std::string characteristic) {
  // The inner task is returned as it is: the strings are moved into its own parameters and the
  // lambda captures only this, so nothing points back into this call.
  return onCharacteristic(
      std::move(deviceId), std::move(service), std::move(characteristic), "Read timed out",
      [this](const Target& t) { return backend_.read(t.peripheral, t.characteristic); });
}

Task<CommandResult> BleBridge::startNotifications(std::string deviceId, std::string service,
                                                  std::string characteristic) {
  // Only switches the characteristic on; its values reach the page through the stream that connect
  // opened.
  return onCharacteristic(
      std::move(deviceId), std::move(service), std::move(characteristic), "Subscribe timed out",
      [this](const Target& t) { return backend_.subscribe(t.peripheral, t.characteristic); });
}

Task<CommandResult> BleBridge::stopNotifications(std::string deviceId, std::string service,
                                                 std::string characteristic) {
  return onCharacteristic(
      std::move(deviceId), std::move(service), std::move(characteristic), "Unsubscribe timed out",
      [this](const Target& t) { return backend_.unsubscribe(t.peripheral, t.characteristic); });
}

}  // namespace trovik::ble
