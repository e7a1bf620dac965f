/*
 * Keeps timers in a map ordered by deadline and start sequence, with a second map from id to that
 * key for cancelling; both change together.
 */
#include "core/virtual_clock.h"

#include "core/civil_time.h"

namespace trovik {

VirtualClock::VirtualClock(std::int64_t startMs, int utcOffsetMinutes)
    : now_(startMs), utcOffsetMinutes_(utcOffsetMinutes) {}

LocalDateTime VirtualClock::localTime() const {
  return civilFromEpochMs(now_ + std::int64_t{utcOffsetMinutes_} * 60'000);
}

TimerId VirtualClock::startTimer(Duration delay, std::function<void()> fn) {
  const std::uint64_t seq = nextSeq_++;
  // A negative delay counts as zero: the timer is due now.
  const Key key{now_ + std::max<std::int64_t>(0, delay.count()), seq};
  timers_.emplace(key, Entry{seq, std::move(fn)});
  byId_.emplace(seq, key);
  return seq;
}

void VirtualClock::cancelTimer(TimerId id) {
  auto it = byId_.find(id);
  if (it == byId_.end()) return;
  timers_.erase(it->second);
  byId_.erase(it);
}

void VirtualClock::advanceTo(std::int64_t ms) {
  while (!timers_.empty() && timers_.begin()->first.first <= ms) {
    // Taken out of both maps before it runs, so the callback may start or cancel timers without
    // upsetting the loop.
    auto node = timers_.extract(timers_.begin());
    byId_.erase(node.mapped().id);
    now_ = std::max(now_, node.key().first);
    node.mapped().fn();
  }
  now_ = std::max(now_, ms);
}

std::int64_t VirtualClock::nextDeadline() const {
  return timers_.empty() ? -1 : timers_.begin()->first.first;
}

}  // namespace trovik
