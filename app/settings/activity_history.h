#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "core/clock.h"

namespace trovik::app {

// What happened to the rig link and the community sync lately, with the wall-clock time,
// for the diagnostics a user can save. Keeps the latest LIMIT entries.
class ActivityHistory {
 public:
  static constexpr std::size_t LIMIT = 200;

  struct Entry {
    std::int64_t atMs = 0;
    std::string what;
    bool operator==(const Entry&) const = default;
  };

  explicit ActivityHistory(Clock& clock) : clock_(clock) {}

  void note(std::string what) {
    entries_.push_back({clock_.nowMs(), std::move(what)});
    if (entries_.size() > LIMIT) entries_.pop_front();
  }
  const std::deque<Entry>& entries() const { return entries_; }

 private:
  Clock& clock_;
  std::deque<Entry> entries_;
};

}  // namespace trovik::app
