#include "rig/write_queue.h"

namespace trovik::rig {

Task<Result<void>> WriteQueue::run(Job job) {
  OneShot<Result<void>> done;
  jobs_.push_back({std::move(job), done});
  if (!pumping_) {
    pumping_ = true;
    pump_ = pump();
    pump_.start();
  }
  co_return co_await done;
}

Task<void> WriteQueue::pump() {
  while (!jobs_.empty()) {
    Entry entry = std::move(jobs_.front());
    jobs_.pop_front();
    Result<void> r = co_await entry.job();
    // Resumes the caller at once; it may queue more, which this loop then picks up.
    entry.done.set(std::move(r));
  }
  pumping_ = false;
}

}  // namespace trovik::rig
