// The link side of RigService: manual connect through the device chooser, the steps every
// new link goes through, a dropped link, the user's disconnect, and the rig's name.
#include <memory>

#include "rig/firmware_date.h"
#include "rig/frames.h"
#include "rig/rig_service.h"
#include "rig/rig_text.h"

namespace trovik::rig {
namespace {

// An empty or all-blank name becomes nullopt, which lets getDeviceName fall back to the cached
// one.
std::optional<std::string> trimmed(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  constexpr std::string_view space = " \t\n\r\f\v";
  const auto first = text->find_first_not_of(space);
  if (first == std::string::npos) return std::nullopt;
  const auto last = text->find_last_not_of(space);
  return text->substr(first, last - first + 1);
}

// The first `n` characters (code points) of UTF-8 text.
std::string firstChars(const std::string& text, std::size_t n) {
  // Each round steps over one lead byte and then its continuation bytes (10xxxxxx), so the cut
  // never splits a character. For "näh" and n = 2 the index goes 1, 3 and the result is the three
  // bytes of "nä".
  std::size_t i = 0;
  for (std::size_t count = 0; i < text.size() && count < n; ++count) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return text.substr(0, i);
}

}  // namespace

std::string RigService::cacheKey(const char* prefix, std::optional<DeviceType> type) const {
  return std::string(prefix) + std::string(type ? deviceTypeId(*type) : "unknown");
}

// Stops the watch loop and waits for it before the manual attempt begins. Whatever the outcome,
// the loop is started again unless the record says connected.
Task<bool> RigService::connect(DeviceType model) {
  pickerOpen_ = true;
  co_await stopWatchLoop();
  Result<void> r = co_await connectManually(model);
  if (!r) {
    log_.log("[BLE] connect failed: " + r.error());
    // The attempt may have failed after a device was chosen, so a half-open link is closed in the
    // background. The id is passed by value and can be cleared right away.
    if (deviceId_) disconnectQuietly(*deviceId_);
    deviceId_.reset();
    deviceType_.reset();
  }
  pickerOpen_ = false;
  if (!state_.connected) startWatchLoop();
  co_return r.ok();
}

// The device id and type are set before connecting because openLink reads them. They are saved to
// the preferences only after the link is fully open, so a failed attempt does not replace the
// remembered device. The name is cached as soon as the device is picked.
Task<Result<void>> RigService::connectManually(DeviceType model) {
  Result<void> init = co_await ble_.initialize();
  if (!init) co_return init;
  setDeviceUuids(model);
  std::vector<std::string> services{layout_.advertisedService};
  Result<ChosenDevice> picked = co_await ble_.requestDevice(std::move(services));
  if (!picked) co_return fail(picked.error());
  deviceId_ = picked->deviceId;
  deviceName_ = trimmed(picked->name);
  if (deviceName_) prefs_.set(cacheKey(DEVICE_NAME_KEY_PREFIX, model), *deviceName_);
  deviceType_ = model;
  DropCallback onDrop = [this](const std::string&) { handleDisconnect(); };
  auto connected =
      co_await ble_.connect(picked->deviceId, std::move(onDrop), MANUAL_CONNECT_TIMEOUT);
  if (!connected) co_return connected;
  Result<void> opened = co_await openLink(false, deviceName_);
  if (!opened) co_return opened;
  prefs_.set(DEVICE_ID_KEY, picked->deviceId);
  prefs_.set(DEVICE_TYPE_KEY, deviceTypeId(model));
  co_return Result<void>{};
}

// Runs the steps shared by manual and automatic links. The caller must have set deviceId_, which
// is dereferenced without a check. The record is not touched until the subscription has succeeded.
Task<Result<void>> RigService::openLink(bool automatic, std::optional<std::string> name) {
  const std::string id = *deviceId_;
  const DeviceType type = deviceType_.value_or(DeviceType::Switch2);
  DataCallback onData = [this](const Bytes& data) { handleNotificationData(data); };
  auto subscribed = co_await ble_.startNotifications(
      id, layout_.frameService, layout_.notifyCharacteristic, std::move(onData));
  if (!subscribed) co_return subscribed;
  // A drop or a disconnect during the wait clears deviceId_. Going on would record a closed link
  // as connected.
  if (deviceId_ != id) co_return fail("the link closed while it was opening");

  // Has to come before readFirmware, which notes the connection number when it begins and drops
  // its result if the number changes later.
  resetLinkIdentity(std::move(name));
  background_.spawn(readFirmware(id));
  // While this flag is set handleDisconnect does nothing, so a manual connect clears it to have
  // later drops handled again. An automatic connect leaves it alone.
  if (!automatic) userDisconnected_ = false;
  RigStatePatch opened;
  opened.connected = true;
  opened.deviceType = type;
  opened.a3ReceivedCount = 0;
  opened.a9ReceivedCount = 0;
  updateState(opened);
  if (automatic) startPostConnectTimer();
  // The time frame also prompts the rig to report; its result is not needed.
  Bytes time = timeFrame(clock_.localTime());
  (void)co_await write(std::move(time));
  co_return Result<void>{};
}

// Gives the link a new connection number, by which coroutines still waiting on the old link notice
// that it is gone. The patch must carry that number, since it is dereferenced here.
void RigService::resetLinkIdentity(std::optional<std::string> name) {
  RigStatePatch patch = identityResetPatch(state_, std::move(name));
  connSeq_ = *patch.connectionId;
  deviceSerial_.reset();
  updateState(patch);
}

// Tries twice: a first failure waits FIRMWARE_RETRY, and a second is logged and ends the task,
// leaving the firmware unset. The id is taken by value because the task goes on after openLink has
// returned.
Task<void> RigService::readFirmware(std::string deviceId) {
  const std::int64_t connectionId = state_.connectionId;
  for (int attempt = 0;; ++attempt) {
    Result<Bytes> r =
        co_await ble_.read(deviceId, DEVICE_INFORMATION_SERVICE, SOFTWARE_REVISION_CHARACTERISTIC);
    // A result for an earlier link is dropped.
    if (state_.connectionId != connectionId) co_return;
    if (r) {
      RigStatePatch patch;
      patch.linkFirmware = firmwareText(*r);
      updateState(patch);
      co_return;
    }
    if (attempt == 1) {
      log_.log("[BLE] could not read firmware version: " + r.error());
      co_return;
    }
    co_await sleepFor(clock_, FIRMWARE_RETRY);
    // The link may have changed during the pause, in which case the second read would be for the
    // wrong one.
    if (state_.connectionId != connectionId) co_return;
  }
}

void RigService::startPostConnectTimer() {
  // A timer left from an earlier link would otherwise end the new syncing period too soon.
  postConnectTimer_.cancel();
  RigStatePatch on;
  on.postConnectSyncing = true;
  updateState(on);
  postConnectTimer_.start(POST_CONNECT_SYNCING, [this] {
    RigStatePatch off;
    off.postConnectSyncing = false;
    updateState(off);
  });
}

// Handles a drop the user did not ask for: clears what belongs to the link, records the drop and
// starts looking for the rig again. After a user disconnect it returns at once, because disconnect
// clears the same fields itself and must not be followed by a new watch loop.
void RigService::handleDisconnect() {
  if (userDisconnected_) return;
  deviceId_.reset();
  deviceType_.reset();
  settingsReceived_ = false;
  postConnectTimer_.cancel();
  deviceName_.reset();
  deviceSerial_.reset();
  RigStatePatch patch = linkDroppedPatch(state_);
  connSeq_ = *patch.connectionId;
  updateState(patch);
  // Stamped before the watch loop starts, so the loop can already see when the link was lost.
  droppedAt_ = clock_.nowMs();
  startWatchLoop();
}

void RigService::disconnectQuietly(std::string deviceId) {
  background_.spawn(disconnectIgnoringErrors(std::move(deviceId)));
}

Task<void> RigService::disconnectIgnoringErrors(std::string deviceId) {
  (void)co_await ble_.disconnect(std::move(deviceId));
}

Task<void> RigService::stopScanQuietly() {
  (void)co_await ble_.stopLEScan();
}

Task<void> RigService::disconnect() {
  // Set before the first wait, so that a drop callback arriving during the teardown does not
  // restart the watch loop.
  userDisconnected_ = true;
  co_await stopWatchLoop();
  if (deviceId_) {
    // A copy, because deviceId_ can change while the two calls below are awaited. Their results
    // are ignored, so the local state is cleared even if the rig is out of reach.
    const std::string id = *deviceId_;
    (void)co_await ble_.stopNotifications(id, layout_.frameService, layout_.notifyCharacteristic);
    (void)co_await ble_.disconnect(id);
  }
  deviceId_.reset();
  deviceType_.reset();
  settingsReceived_ = false;
  deviceName_.reset();
  deviceSerial_.reset();
  RigStatePatch patch = userDisconnectPatch(state_);
  connSeq_ = *patch.connectionId;
  updateState(patch);
}

std::optional<std::string> RigService::getDeviceName() {
  const std::string key = cacheKey(DEVICE_NAME_KEY_PREFIX, state_.deviceType);
  // A name known from the current link wins and refreshes the cache. Without one, the last name
  // cached for this device type is returned, if any.
  if (auto name = trimmed(deviceName_)) {
    prefs_.set(key, *name);
    return name;
  }
  return prefs_.get(key);
}

// The name travels in two frames with a pause between them. The cache is updated only after both
// writes succeed, so a failure leaves the old cached name, even though the first frame may already
// have been sent.
Task<bool> RigService::setDeviceName(std::string name) {
  auto [first, second] = nameFrames(name);
  const bool firstOk = co_await write(std::move(first));
  if (!firstOk) co_return false;
  co_await sleepFor(clock_, FRAME_GAP);
  const bool secondOk = co_await write(std::move(second));
  if (!secondOk) co_return false;
  prefs_.set(cacheKey(DEVICE_NAME_KEY_PREFIX, state_.deviceType), firstChars(name, MAX_NAME_CHARS));
  co_return true;
}

}  // namespace trovik::rig
