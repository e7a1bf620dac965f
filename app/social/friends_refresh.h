#pragma once

#include <functional>
#include <string>

#include "core/clock.h"
#include "core/task.h"

namespace trovik::app {

inline constexpr int FRIENDS_REFRESH_COOLDOWN_SECONDS = 10;

// The friends list's "Refresh" button: reloads once, then waits 10 seconds before it can
// reload again. It reads "Refresh", "…" while reloading and the seconds left followed by "s"
// during the wait.
class FriendsRefresh {
 public:
  using Reload = std::function<Task<void>()>;

  FriendsRefresh(Clock& clock, Reload reload);
  FriendsRefresh(const FriendsRefresh&) = delete;
  FriendsRefresh& operator=(const FriendsRefresh&) = delete;

  void setChangeListener(std::function<void()> listener) { changed_ = std::move(listener); }

  // False (nothing happens) while reloading or cooling down.
  Task<bool> press();
  bool enabled() const { return !reloading_ && secondsLeft_ == 0; }
  std::string label() const;

 private:
  void tick();
  void notify();

  Clock& clock_;
  Reload reload_;
  std::function<void()> changed_;
  bool reloading_ = false;
  int secondsLeft_ = 0;
  Timer timer_;
};

}  // namespace trovik::app
