/*
 * Gives wall-clock time and one-shot timers known by id. An entry in timers_ means that timer is
 * still pending: firing and cancelling both erase it, so cancelling an id that has fired or never
 * existed does nothing.
 */
#include "host/lib/qt_clock.h"

#include <QDateTime>
#include <QTimer>
#include <algorithm>

namespace trovik {

QtClock::QtClock(QObject* parent) : QObject(parent) {}

QtClock::~QtClock() {
  for (auto& [id, timer] : timers_) delete timer;
}

std::int64_t QtClock::nowMs() const {
  return QDateTime::currentMSecsSinceEpoch();
}

LocalDateTime QtClock::localTime() const {
  // One reading supplies both parts, so midnight cannot fall between the date and the time.
  const QDateTime now = QDateTime::currentDateTime();
  const QDate d = now.date();
  const QTime t = now.time();
  return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
}

TimerId QtClock::startTimer(Duration delay, std::function<void()> fn) {
  const TimerId id = nextId_++;
  auto* timer = new QTimer(this);
  timer->setSingleShot(true);
  timer->setTimerType(Qt::PreciseTimer);
  timers_.emplace(id, timer);
  QObject::connect(timer, &QTimer::timeout, this, [this, id, fn = std::move(fn)] {
    // Forget the timer before running: the callback may start or cancel timers.
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    it->second->deleteLater();
    timers_.erase(it);
    fn();
  });
  // QTimer takes an int: a negative delay becomes 0, and one above INT32_MAX is cut to about 24.8
  // days.
  timer->start(static_cast<int>(std::clamp<std::int64_t>(delay.count(), 0, INT32_MAX)));
  return id;
}

void QtClock::cancelTimer(TimerId id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  it->second->stop();
  it->second->deleteLater();
  timers_.erase(it);
}

}  // namespace trovik
