/*
 * Keeps the finished-session count in the preferences and raises it when an update ends heating on
 * a live connection.
 */
#include "app/alerts/session_counter.h"

#include <charconv>
#include <string>

namespace trovik::app {

int SessionCounter::count() const {
  const auto text = prefs_.get(SESSIONS_DONE_KEY);
  if (!text) return 0;
  int value = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  // The whole text must be a number: "12x" reads as 0, as do negative and overflowing values.
  if (error != std::errc() || end != text->data() + text->size() || value < 0) return 0;
  return value;
}

bool SessionCounter::take(const rig::RigStatePatch& patch, const rig::RigState& state) {
  const bool was = wasHeating_;
  // Stored before the early returns, so updates that count nothing still set the baseline for the
  // next.
  wasHeating_ = state.heating;
  if (!patch.heating || !was || state.heating) return false;
  if (patch.connected == false || !state.connected) return false;
  prefs_.set(SESSIONS_DONE_KEY, std::to_string(count() + 1));
  return true;
}

}  // namespace trovik::app
