// Auto-connect: the watch loop that looks for the last manually connected rig and the
// automatic connection attempt it makes when the rig is seen (or, without scanning, every
// few seconds).
#include <memory>

#include "rig/rig_service.h"

namespace trovik::rig {

bool RigService::loopShouldRun() const {
  if (!autoConnectEnabled_ || userDisconnected_ || pickerOpen_ || state_.connected) return false;
  auto id = prefs_.get(DEVICE_ID_KEY);
  return id && !id->empty();
}

void RigService::setAutoConnectEnabled(bool on) {
  autoConnectEnabled_ = on;
  if (on)
    startWatchLoop();
  else
    background_.spawn(stopWatchLoop());
}

void RigService::stopBackgroundScan() {
  background_.spawn(stopWatchLoop());
}

void RigService::startWatchLoop() {
  if (autoLoopRunning_ || !loopShouldRun()) return;
  // No automatic reconnect sooner than 15 s after a drop.
  const std::int64_t wait = RECONNECT_AFTER_DROP_MS.count() - since(droppedAt_);
  if (wait > 0) {
    if (!dropWaitTimer_.pending())
      dropWaitTimer_.start(Duration(wait), [this] { startWatchLoop(); });
    return;
  }
  autoLoopRunning_ = true;
  background_.spawn(watch());
}

Task<void> RigService::stopWatchLoop() {
  autoLoopRunning_ = false;
  dropWaitTimer_.cancel();
  autoTimer_.cancel();
  if (scanActive_) {
    scanActive_ = false;
    (void)co_await ble_.stopLEScan();
  }
}

Task<void> RigService::watch() {
  if (!autoLoopRunning_) co_return;
  if (!loopShouldRun()) {
    autoLoopRunning_ = false;
    co_return;
  }
  if (scanUnsupported_) {
    settle(AUTO_RETRY_MS);
    co_return;
  }
  Result<void> init = co_await ble_.initialize();
  if (!init) {
    // Without an adapter there is nothing to scan with yet; try again later.
    if (autoLoopRunning_) settle(AUTO_RETRY_MS);
    co_return;
  }
  if (!autoLoopRunning_) co_return;
  scanActive_ = true;
  std::vector<std::string> services{gattLayout(DeviceType::Switch2).advertisedService,
                                    gattLayout(DeviceType::SwitchGo).advertisedService};
  ScanCallback onResult = [this](const ScanResult& result) { onWatchAdvertisement(result); };
  auto scan = co_await ble_.requestLEScan(std::move(services), std::move(onResult));
  if (!scan) {
    scanActive_ = false;
    scanUnsupported_ = true;
    if (autoLoopRunning_) settle(AUTO_RETRY_MS);
    co_return;
  }
  // The loop stopped while the scan was starting: its stop may have reached the host first.
  if (!autoLoopRunning_ || !scanActive_) {
    scanActive_ = false;
    (void)co_await ble_.stopLEScan();
  }
}

void RigService::onWatchAdvertisement(const ScanResult& result) {
  if (!autoLoopRunning_ || !scanActive_) return;
  if (result.deviceId != prefs_.get(DEVICE_ID_KEY)) return;
  scanActive_ = false;
  background_.spawn(stopScanQuietly());
  settle(Duration(0));
}

void RigService::settle(Duration d) {
  autoTimer_.start(d + AUTO_CONNECT_SETTLE_MS, [this] { background_.spawn(settled()); });
}

Task<void> RigService::settled() {
  if (!autoLoopRunning_) co_return;
  if (!loopShouldRun()) {
    autoLoopRunning_ = false;
    co_return;
  }
  const bool linked = co_await tryAutoConnect();
  if (linked || !autoLoopRunning_) {
    autoLoopRunning_ = false;
    co_return;
  }
  autoTimer_.start(WATCH_RESTART, [this] { background_.spawn(watch()); });
}

Task<bool> RigService::tryAutoConnect() {
  if (autoAttemptRunning_) co_return false;
  autoAttemptRunning_ = true;
  const bool linked = co_await autoAttempt();
  autoAttemptRunning_ = false;
  co_return linked;
}

Task<bool> RigService::autoAttempt() {
  const auto id = prefs_.get(DEVICE_ID_KEY);
  if (!id || id->empty() || state_.connected) co_return false;
  const DeviceType type =
      parseDeviceType(prefs_.get(DEVICE_TYPE_KEY).value_or("")).value_or(DeviceType::Switch2);
  Result<void> init = co_await ble_.initialize();
  if (!init) {
    log_.log("[BLE] auto-connect: " + init.error());
    co_return false;
  }
  setDeviceUuids(type);
  // Drops count only once this attempt has taken the link.
  auto taken = std::make_shared<bool>(false);
  DropCallback onDrop = [this, taken](const std::string&) {
    if (*taken) handleDisconnect();
  };
  auto linked = co_await ble_.connect(*id, std::move(onDrop), AUTO_CONNECT_TIMEOUT);
  if (!linked) {
    log_.log("[BLE] auto-connect: " + linked.error());
    co_return false;
  }
  if (pickerOpen_ || userDisconnected_ || !autoConnectEnabled_ || state_.connected) {
    // Never close a link the user opened to the same rig meanwhile.
    if (deviceId_ != *id) disconnectQuietly(*id);
    co_return false;
  }
  *taken = true;
  deviceId_ = *id;
  deviceType_ = type;
  deviceName_.reset();
  auto opened = co_await openLink(true, std::nullopt);
  if (opened) co_return true;

  log_.log("[BLE] auto-connect: " + opened.error());
  *taken = false;  // our own disconnect below is no drop
  disconnectQuietly(*id);
  deviceId_.reset();
  deviceType_.reset();
  RigStatePatch patch;
  patch.connected = false;
  patch.deviceType.emplace();
  patch.postConnectSyncing = false;
  updateState(patch);
  co_return false;
}

}  // namespace trovik::rig
