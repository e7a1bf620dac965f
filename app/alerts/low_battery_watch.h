#pragma once

#include <optional>

namespace trovik::app {

struct BatteryInput {
  bool connected = false;
  int battery = 0;
  bool charging = false;
};

struct LowBatteryRules {
  bool enabled = true;
  int threshold = 20;
  bool dismissed = false;
};

// What one check asks for: the dialog, the system notification, or neither.
struct LowBatteryAlert {
  bool openDialog = false;
  bool notify = false;
  bool operator==(const LowBatteryAlert&) const = default;
};

// Warns once per dip below the threshold. The latch is set when the warning fires and
// cleared when the battery rises above the threshold, on disconnect and on re-arm; the last
// reading is forgotten on disconnect, while charging and on re-arm.
class LowBatteryWatch {
 public:
  LowBatteryAlert check(const BatteryInput& input, const LowBatteryRules& rules,
                        bool windowVisible);
  // The warning was switched on or its threshold changed.
  void rearm();
  bool latched() const { return latched_; }

 private:
  std::optional<int> last_;
  bool latched_ = false;
};

}  // namespace trovik::app
