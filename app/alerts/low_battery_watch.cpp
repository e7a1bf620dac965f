#include "app/alerts/low_battery_watch.h"

namespace trovik::app {

LowBatteryAlert LowBatteryWatch::check(const BatteryInput& input, const LowBatteryRules& rules,
                                       bool windowVisible) {
  if (!input.connected) {
    last_.reset();
    latched_ = false;
    return {};
  }
  if (input.charging) {  // the latch stays: unplugging within the same dip does not warn again
    last_.reset();
    return {};
  }
  // 0 is what a rig reports before its first battery reading.
  if (input.battery <= 0 || input.battery > 100) return {};
  const bool crosses = (!last_ || *last_ > rules.threshold) && input.battery <= rules.threshold;
  last_ = input.battery;
  if (input.battery > rules.threshold) {
    latched_ = false;
    return {};
  }
  if (!crosses || latched_) return {};
  latched_ = true;
  if (!rules.enabled) return {};
  // The notification ignores "Don't show again": that choice is about the dialog.
  return {.openDialog = !rules.dismissed, .notify = !windowVisible};
}

void LowBatteryWatch::rearm() {
  last_.reset();
  latched_ = false;
}

}  // namespace trovik::app
