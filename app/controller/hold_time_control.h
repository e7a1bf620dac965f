#pragma once

#include <optional>
#include <string_view>

#include "app/controller_rig.h"
#include "app/hold_durations.h"
#include "core/clock.h"
#include "core/task_set.h"

namespace trovik::app {

// The hold-time field and slider of the controller screen over the user's hold durations:
// commits from the field, the slider's delayed send, the rig's reported hold times, and the
// send of the current profile's duration when the profile or the link changes.
class HoldTimeControl {
 public:
  static constexpr Duration SLIDER_SEND_DELAY{400};

  HoldTimeControl(Clock& clock, ControllerRig& rig, HoldDurations& holds);
  HoldTimeControl(const HoldTimeControl&) = delete;
  HoldTimeControl& operator=(const HoldTimeControl&) = delete;

  // The hold duration shown for the current profile.
  int current() const;
  // Leaving the field: a whole number is clamped to 15–90, kept as a local change and sent
  // while connected. Anything else is ignored (none).
  std::optional<int> commitField(std::string_view text);
  // A slider movement: kept at once, sent 400 ms after the last movement while connected.
  void slide(int seconds);
  // Every patch of the rig record, after it is applied.
  void onPatch(const rig::RigStatePatch& patch, const rig::RigState& state);

 private:
  int editedProfile() const;
  void sendSoon(int seconds, int profile);

  Clock& clock_;
  ControllerRig& rig_;
  HoldDurations& holds_;
  int lastProfile_;
  bool lastConnected_;
  Timer sliderTimer_;
  TaskSet sends_;
};

// A whole decimal number with an optional sign and surrounding spaces; none otherwise.
std::optional<int> parseWholeNumber(std::string_view text);

}  // namespace trovik::app
