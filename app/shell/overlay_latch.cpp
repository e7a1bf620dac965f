/*
 * Derives the loading overlay from successive snapshots of the link. update() compares each with
 * the one before to set or clear the latch, then reports at most once; the timer clears the latch
 * through setLatched().
 */
#include "app/shell/overlay_latch.h"

#include <algorithm>

namespace trovik::app {

void OverlayLatch::update(const OverlayInputs& in) {
  const OverlayInputs before = in_;
  const bool wasVisible = visible();
  const OverlayContent wasContent = content();
  const bool wasLatched = latched_;
  in_ = in;
  if (in.connecting && !before.connecting) latched_ = true;
  const bool becameConnected = in.connected && !before.connected;
  if (becameConnected) latched_ = true;
  // A connect from the page starts the hold twice: when the link comes up, and when the connect
  // returns and moves the key.
  if (becameConnected || (in.connected && in.connectionKey != before.connectionKey))
    timer_.start(HOLD, [this] { setLatched(false); });
  if (!in.connected && !in.connecting) {
    latched_ = false;
    timer_.cancel();
  }
  if (latched_ && in.a9ReceivedCount >= 1 && in.a3ReceivedCount >= PROFILE_REPORTS) {
    latched_ = false;
    timer_.cancel();
  }
  const bool countChanged = in.a3ReceivedCount != before.a3ReceivedCount;
  // A new count alone is worth a report only while the overlay shows it.
  if (wasLatched != latched_ || wasVisible != visible() || wasContent != content() ||
      (visible() && countChanged))
    changed_();
}

void OverlayLatch::setLatched(bool on) {
  if (latched_ == on) return;
  latched_ = on;
  changed_();
}

OverlayContent OverlayLatch::content() const {
  if (in_.connecting && !in_.connected) return OverlayContent::Connecting;
  if (in_.postConnectSyncing) return OverlayContent::Syncing;
  // All five profiles are in, so only the status report is still missing.
  if (in_.a3ReceivedCount >= PROFILE_REPORTS && in_.a9ReceivedCount < 1)
    return OverlayContent::WaitingForStatus;
  return OverlayContent::LoadingProfiles;
}

Json OverlayLatch::toJson() const {
  // Indexed by the enum's value, so the order must match OverlayContent.
  static constexpr const char* NAMES[] = {"connecting", "syncing", "waiting", "loading"};
  return {{"visible", visible()},
          {"content", NAMES[static_cast<int>(content())]},
          {"count", std::min(in_.a3ReceivedCount, PROFILE_REPORTS)}};
}

}  // namespace trovik::app
