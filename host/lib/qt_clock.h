#pragma once

#include <QObject>
#include <unordered_map>

#include "core/clock.h"

class QTimer;

namespace trovik {

// The core's clock on the Qt event loop: wall-clock milliseconds and precise single-shot
// QTimers. Timer callbacks run on the thread that owns this object.
class QtClock final : public QObject, public Clock {
 public:
  explicit QtClock(QObject* parent = nullptr);
  ~QtClock() override;

  std::int64_t nowMs() const override;
  LocalDateTime localTime() const override;
  TimerId startTimer(Duration delay, std::function<void()> fn) override;
  void cancelTimer(TimerId id) override;

 private:
  TimerId nextId_ = 1;
  std::unordered_map<TimerId, QTimer*> timers_;
};

}  // namespace trovik
