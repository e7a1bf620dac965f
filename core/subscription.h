/*
 * Wraps an unregister callback in a move-only handle: the callback runs once, on reset, on
 * destruction or when another handle is assigned over it.
 */
#pragma once

#include <functional>
#include <utility>

namespace trovik {

// Keeps an event listener registered; destroying or resetting it unregisters the listener.
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> unsubscribe) : unsubscribe_(std::move(unsubscribe)) {}
  Subscription(Subscription&& other) noexcept
      : unsubscribe_(std::exchange(other.unsubscribe_, {})) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      reset();
      unsubscribe_ = std::exchange(other.unsubscribe_, {});
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { reset(); }
  void reset() {
    // Emptied before the call, so a callback that comes back to this handle finds it inactive and
    // cannot run twice.
    if (auto f = std::exchange(unsubscribe_, {})) f();
  }
  bool active() const { return static_cast<bool>(unsubscribe_); }

 private:
  std::function<void()> unsubscribe_;
};

}  // namespace trovik
