#include "rig/write_queue.h"

#include <exception>
#include <utility>

#include "core/settle_guard.h"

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

// Ends a pump that a job ended by an exception: the jobs queued behind it are failed, not
// left waiting for good, and the next job queued starts a new pump.
class WriteQueue::PumpEnd {
 public:
  explicit PumpEnd(WriteQueue& queue) : queue_(queue), inFlight_(std::uncaught_exceptions()) {}
  PumpEnd(const PumpEnd&) = delete;
  PumpEnd& operator=(const PumpEnd&) = delete;
  ~PumpEnd() {
    if (std::uncaught_exceptions() <= inFlight_) return;
    queue_.pumping_ = false;
    for (Entry& entry : std::exchange(queue_.jobs_, {})) entry.done.fail(UNSETTLED_BY_EXCEPTION);
  }

 private:
  WriteQueue& queue_;
  int inFlight_;
};

Task<void> WriteQueue::pump() {
  const PumpEnd end(*this);
  while (!jobs_.empty()) {
    Entry entry = std::move(jobs_.front());
    jobs_.pop_front();
    const SettleGuard settle(entry.done);
    Result<void> r = co_await entry.job();
    // Resumes the caller at once; it may queue more, which this loop then picks up.
    entry.done.set(std::move(r));
  }
  pumping_ = false;
}

}  // namespace trovik::rig
