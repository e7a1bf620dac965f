#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>

namespace trovik {

using Duration = std::chrono::milliseconds;
using TimerId = std::uint64_t;

// Calendar fields of the local wall-clock time (the rig's time frame carries them).
struct LocalDateTime {
  int year = 1970;
  int month = 1;  // 1-12
  int day = 1;    // 1-31
  int hour = 0;   // 0-23
  int minute = 0;
  int second = 0;
  bool operator==(const LocalDateTime&) const = default;
};

// Time and timers for the core. The host implements it on the Qt event loop; tests use
// VirtualClock. Timer callbacks always run on the loop thread, never inside startTimer.
class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since the Unix epoch on the wall clock; timers run on the same time base.
  virtual std::int64_t nowMs() const = 0;
  virtual LocalDateTime localTime() const = 0;
  // Runs fn once, delay from now. A zero or negative delay runs it on the next loop turn.
  virtual TimerId startTimer(Duration delay, std::function<void()> fn) = 0;
  // Cancelling an unknown, fired or already cancelled timer does nothing.
  virtual void cancelTimer(TimerId id) = 0;
};

// One restartable timer that is cancelled when it goes out of scope, so a callback never
// outlives the object that owns it.
class Timer {
 public:
  explicit Timer(Clock& clock) : clock_(&clock) {}
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  ~Timer() { cancel(); }

  // Starts (or restarts) the timer; a pending run is cancelled first.
  void start(Duration delay, std::function<void()> fn) {
    cancel();
    id_ = clock_->startTimer(delay, [this, fn = std::move(fn)] {
      id_ = 0;
      fn();
    });
  }
  void cancel() {
    if (id_ != 0) clock_->cancelTimer(std::exchange(id_, 0));
  }
  bool pending() const { return id_ != 0; }

 private:
  Clock* clock_;
  TimerId id_ = 0;
};

}  // namespace trovik
