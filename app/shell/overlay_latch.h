#pragma once

#include <cstdint>
#include <functional>

#include "core/clock.h"
#include "core/host_commands.h"

namespace trovik::app {

// What the loading overlay needs to know about the link.
struct OverlayInputs {
  bool connected = false;
  bool connecting = false;
  std::int64_t a3ReceivedCount = 0;
  std::int64_t a9ReceivedCount = 0;
  bool postConnectSyncing = false;
  std::int64_t connectionKey = 0;
};

// Which of the overlay's four contents shows; the page draws the texts.
enum class OverlayContent { Connecting, Syncing, WaitingForStatus, LoadingProfiles };

// Keeps the loading overlay up after a connection until the rig has sent its five profiles
// and one status report, or for 8 s at most. Set when a connect starts; set with the 8 s
// timer when the rig becomes connected (restarted whenever the connection key moves);
// cleared with the timer cancelled when the rig is neither connected nor connecting.
class OverlayLatch {
 public:
  static constexpr Duration HOLD{8000};
  static constexpr std::int64_t PROFILE_REPORTS = 5;

  OverlayLatch(Clock& clock, std::function<void()> changed)
      : timer_(clock), changed_(std::move(changed)) {}

  void update(const OverlayInputs& in);

  bool latched() const { return latched_; }
  bool visible() const { return latched_ || in_.postConnectSyncing; }
  OverlayContent content() const;
  // {visible, content, count}: content is "connecting", "syncing", "waiting" or "loading";
  // count is the profiles received so far, at most 5.
  Json toJson() const;

 private:
  void setLatched(bool on);

  Timer timer_;
  std::function<void()> changed_;
  OverlayInputs in_;
  bool latched_ = false;
};

}  // namespace trovik::app
