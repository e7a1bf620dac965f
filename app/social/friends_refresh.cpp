/*
 * Runs one reload per accepted press, then counts the cooldown down with one-second timers, each
 * started by the tick before it.
 */
#include "app/social/friends_refresh.h"

#include <utility>

namespace trovik::app {

FriendsRefresh::FriendsRefresh(Clock& clock, Reload reload)
    : clock_(clock), reload_(std::move(reload)), timer_(clock) {}

void FriendsRefresh::notify() {
  if (changed_) changed_();
}

std::string FriendsRefresh::label() const {
  if (reloading_) return "…";
  if (secondsLeft_ > 0) return std::to_string(secondsLeft_) + "s";
  return "Refresh";
}

Task<bool> FriendsRefresh::press() {
  if (!enabled()) co_return false;
  reloading_ = true;
  notify();
  co_await reload_();
  reloading_ = false;
  secondsLeft_ = FRIENDS_REFRESH_COOLDOWN_SECONDS;
  notify();
  timer_.start(Duration(1000), [this] { tick(); });
  co_return true;
}

// The label runs from "10s" to "1s"; the tick that reaches 0 starts no timer, and its notify()
// brings "Refresh" back.
void FriendsRefresh::tick() {
  --secondsLeft_;
  if (secondsLeft_ > 0) timer_.start(Duration(1000), [this] { tick(); });
  notify();
}

}  // namespace trovik::app
