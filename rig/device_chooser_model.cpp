/*
 * Keeps the state behind the chooser box: the rows, the status line and the pending choice. open()
 * clears the rows and starts a ten-second timer, showScanResult() adds or refreshes rows, and
 * choose() and cancel() set the choice but leave the box open until the owner calls close(). While
 * the box is closed, scan results, picks and cancels do nothing.
 */
#include "rig/device_chooser_model.h"

#include <algorithm>

namespace trovik::rig {

std::optional<std::string_view> signalWord(std::optional<int> rssi) {
  if (!rssi) return std::nullopt;
  if (*rssi >= -60) return "Strong";
  if (*rssi >= -75) return "Good";
  return "Weak";
}

void DeviceChooserModel::open(OneShot<std::optional<ChosenDevice>> choice) {
  choice_ = std::move(choice);
  open_ = true;
  rows_.clear();
  status_ = STATUS_SCANNING;
  // The scan and the box stay after the hint; only the status line changes.
  timer_.start(NONE_FOUND_AFTER, [this] {
    if (!open_ || !rows_.empty()) return;
    status_ = STATUS_NONE_FOUND;
    changed();
  });
  changed();
}

void DeviceChooserModel::showScanResult(const ScanResult& result) {
  if (!open_) return;
  auto it = std::find_if(rows_.begin(), rows_.end(),
                         [&](const Row& r) { return r.deviceId == result.deviceId; });
  if (it == rows_.end()) {
    rows_.push_back({result.deviceId, result.name, result.rssi});
  } else {
    // The reading follows the newest result, even to none, but a name once known stays, since a
    // later result may lack one.
    it->rssi = result.rssi;
    if ((!it->name || it->name->empty()) && result.name) it->name = result.name;
  }
  status_ = STATUS_PICK;
  changed();
}

void DeviceChooserModel::close() {
  if (!open_) return;
  open_ = false;
  timer_.cancel();
  // Closing without a choice (the scan failed) still ends the wait.
  choice_.set(std::nullopt);
  changed();
}

void DeviceChooserModel::choose(const std::string& deviceId) {
  if (!open_) return;
  auto it = std::find_if(rows_.begin(), rows_.end(),
                         [&](const Row& r) { return r.deviceId == deviceId; });
  if (it == rows_.end()) return;
  choice_.set(ChosenDevice{it->deviceId, it->name});
}

void DeviceChooserModel::cancel() {
  if (open_) choice_.set(std::nullopt);
}

}  // namespace trovik::rig
