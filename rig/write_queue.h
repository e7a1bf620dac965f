#pragma once

#include <deque>
#include <functional>

#include "core/one_shot.h"
#include "core/result.h"
#include "core/task.h"

namespace trovik::rig {

// Runs frame writes one at a time in the order they were queued. Each job starts only after
// the one before it has finished, whether that one succeeded or failed.
class WriteQueue {
 public:
  using Job = std::function<Task<Result<void>>()>;

  WriteQueue() = default;
  WriteQueue(const WriteQueue&) = delete;
  WriteQueue& operator=(const WriteQueue&) = delete;

  // Queues the job and yields its result once it has run.
  Task<Result<void>> run(Job job);
  std::size_t waiting() const { return jobs_.size(); }

 private:
  struct Entry {
    Job job;
    OneShot<Result<void>> done;
  };
  class PumpEnd;
  Task<void> pump();

  std::deque<Entry> jobs_;
  bool pumping_ = false;
  Task<void> pump_;
};

}  // namespace trovik::rig
