#pragma once

#include <map>
#include <unordered_map>

#include "core/clock.h"

namespace trovik {

// A clock that only moves when told to. advance() fires every due timer in deadline order
// (ties in the order they were started), with nowMs() equal to each timer's deadline while
// it runs; timers started by a callback fire in the same advance when they fall due.
class VirtualClock final : public Clock {
 public:
  // Starts at 2026-01-01 00:00:00 UTC unless told otherwise.
  explicit VirtualClock(std::int64_t startMs = 1'767'225'600'000, int utcOffsetMinutes = 0);

  std::int64_t nowMs() const override { return now_; }
  LocalDateTime localTime() const override;
  TimerId startTimer(Duration delay, std::function<void()> fn) override;
  void cancelTimer(TimerId id) override;

  void advance(Duration by) { advanceTo(now_ + by.count()); }
  void advanceTo(std::int64_t ms);
  // Fires what is due now (timers started with a zero delay) without moving time.
  void runDue() { advanceTo(now_); }
  std::size_t pendingTimers() const { return timers_.size(); }
  // Deadline of the next pending timer, or -1 when none.
  std::int64_t nextDeadline() const;

 private:
  using Key = std::pair<std::int64_t, std::uint64_t>;  // deadline, sequence
  struct Entry {
    TimerId id;
    std::function<void()> fn;
  };
  std::int64_t now_;
  int utcOffsetMinutes_;
  std::uint64_t nextSeq_ = 1;
  std::map<Key, Entry> timers_;
  std::unordered_map<TimerId, Key> byId_;
};

}  // namespace trovik
