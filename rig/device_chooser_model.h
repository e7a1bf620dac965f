#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "rig/device_chooser.h"

namespace trovik::rig {

// "Strong" from -60 dBm, "Good" from -75 dBm, "Weak" below; none without a reading.
std::optional<std::string_view> signalWord(std::optional<int> rssi);

// What the device chooser shows, as logic the page renders: the rows of the devices found
// (one per device id, in order of discovery), the status line and the end of the choice.
class DeviceChooserModel final : public DeviceChooser {
 public:
  static constexpr const char* TITLE = "Available devices";
  static constexpr const char* STATUS_SCANNING = "Scanning for Switch...";
  static constexpr const char* STATUS_PICK = "Pick your rig";
  static constexpr const char* STATUS_NONE_FOUND = "No Switch found. Make sure the device is on.";
  static constexpr const char* UNNAMED = "Unnamed device";
  static constexpr Duration NONE_FOUND_AFTER{10000};

  struct Row {
    std::string deviceId;
    std::optional<std::string> name;
    std::optional<int> rssi;
    std::string label() const { return name && !name->empty() ? *name : UNNAMED; }
    std::optional<std::string_view> signal() const { return signalWord(rssi); }
  };

  explicit DeviceChooserModel(Clock& clock) : timer_(clock) {}

  void open(OneShot<std::optional<ChosenDevice>> choice) override;
  void showScanResult(const ScanResult& result) override;
  void close() override;

  // The user picked a row (unknown ids are ignored).
  void choose(const std::string& deviceId);
  // "Cancel", Escape or a click outside the box.
  void cancel();

  bool isOpen() const { return open_; }
  const std::string& status() const { return status_; }
  const std::vector<Row>& rows() const { return rows_; }
  // Called after every visible change.
  void setChangeListener(std::function<void()> listener) { listener_ = std::move(listener); }

 private:
  void changed() {
    if (listener_) listener_();
  }

  Timer timer_;
  bool open_ = false;
  std::string status_;
  std::vector<Row> rows_;
  OneShot<std::optional<ChosenDevice>> choice_;
  std::function<void()> listener_;
};

}  // namespace trovik::rig
