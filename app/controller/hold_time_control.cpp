/*
 * Takes hold times from the text field and the slider, records them per profile in the shared hold
 * durations, and passes them to the rig while it is connected. A typed value is sent at once and a
 * slid one after a delay. An edit made while disconnected stays in the map, from which onPatch
 * sends it when the rig connects on that profile.
 */
#include "app/controller/hold_time_control.h"

#include <algorithm>
#include <charconv>

#include "app/controller/next_turn.h"

namespace trovik::app {

std::optional<int> parseWholeNumber(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  // The text has at least one character here. from_chars does not accept a leading plus, so it is
  // removed first: " +45 " gives 45, while "45s", "4.5" and numbers too large for int give none.
  if (text.front() == '+') text.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

HoldTimeControl::HoldTimeControl(Clock& clock, ControllerRig& rig, HoldDurations& holds)
    : clock_(clock),
      rig_(rig),
      holds_(holds),
      lastProfile_(rig.state().profile),
      lastConnected_(rig.state().connected),
      sliderTimer_(clock) {}

int HoldTimeControl::current() const {
  return holds_.valueFor(rig_.state().profile);
}

// Edits before the rig has named its profile go to profile 1, as the rig service's do.
int HoldTimeControl::editedProfile() const {
  const int profile = rig_.state().profile;
  return profile != 0 ? profile : 1;
}

std::optional<int> HoldTimeControl::commitField(std::string_view text) {
  const auto number = parseWholeNumber(text);
  if (!number) return std::nullopt;
  const int seconds = std::clamp(*number, MIN_HOLD_DURATION, MAX_HOLD_DURATION);
  const int profile = editedProfile();
  holds_.updateLocal(profile, seconds);
  if (rig_.state().connected) sendSoon(seconds, profile);
  return seconds;
}

void HoldTimeControl::slide(int seconds) {
  seconds = std::clamp(seconds, MIN_HOLD_DURATION, MAX_HOLD_DURATION);
  // The profile is the one moved on, even if the user switches before the send.
  const int profile = editedProfile();
  holds_.updateLocal(profile, seconds);
  sliderTimer_.start(SLIDER_SEND_DELAY, [this, seconds, profile] {
    // The connection is checked when the delay ends, not when the slider moved.
    if (rig_.state().connected) sendSoon(seconds, profile);
  });
}

void HoldTimeControl::onPatch(const rig::RigStatePatch& patch, const rig::RigState& state) {
  // Reported times are taken in first, so the lookup below uses the map as it stands after them.
  if (patch.profileHoldTimes) holds_.takeReported(*patch.profileHoldTimes);
  const bool changed = state.profile != lastProfile_ || state.connected != lastConnected_;
  // Remembered even while disconnected, so the next patch is compared with the latest state.
  lastProfile_ = state.profile;
  lastConnected_ = state.connected;
  if (!changed || !state.connected) return;
  const auto& map = holds_.map();
  // Connecting on profile 2 with {2: 45} sends 45 for profile 2; a profile without an entry sends
  // nothing.
  if (auto it = map.find(state.profile); it != map.end()) sendSoon(it->second, state.profile);
}

void HoldTimeControl::sendSoon(int seconds, int profile) {
  sends_.spawn(onNextTurn(clock_, rig_.setHoldTime(seconds, profile)));
}

}  // namespace trovik::app
