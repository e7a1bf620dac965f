#pragma once

#include <exception>
#include <utility>

namespace trovik {

// What the waiters of a one-shot hear when the task that was to set it ended by an exception.
inline constexpr const char* UNSETTLED_BY_EXCEPTION =
    "the work this was waiting for ended by an unexpected error";

// Held by a task that promised to set a one-shot (OneShot or SharedOneShot) when it ends: if
// the task ends by an exception before setting it, the guard fails it, so its waiters end
// with an error instead of waiting for good. A task destroyed while waiting (cancelled) fails
// nothing: its owner, who also owns the waiters' reasons to wait, is going away.
template <typename Slot>
class SettleGuard {
 public:
  explicit SettleGuard(Slot slot) : slot_(std::move(slot)), inFlight_(std::uncaught_exceptions()) {}
  SettleGuard(const SettleGuard&) = delete;
  SettleGuard& operator=(const SettleGuard&) = delete;
  ~SettleGuard() {
    if (std::uncaught_exceptions() > inFlight_ && !slot_.isSet())
      slot_.fail(UNSETTLED_BY_EXCEPTION);
  }

 private:
  Slot slot_;
  int inFlight_;
};

}  // namespace trovik
