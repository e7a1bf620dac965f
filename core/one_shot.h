#pragma once

#include <coroutine>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/clock.h"

namespace trovik {

// A value delivered once, later, to one awaiting coroutine: the bridge from callbacks
// (host events, command replies) to coroutines. Copies share the same slot. set() resumes
// the waiter at once, on the caller's thread; a second set() is ignored. fail() ends the wait
// with an exception instead (the work that was to set it ended by one).
template <typename T>
class OneShot {
  struct State {
    std::optional<T> value;
    std::optional<std::string> failure;
    std::coroutine_handle<> waiter;
    bool settled() const { return value || failure; }
    T take() {
      if (failure) throw std::runtime_error(*failure);
      return std::move(*value);
    }
  };

 public:
  OneShot() : s_(std::make_shared<State>()) {}

  void set(T value) const {
    if (s_->settled()) return;
    s_->value.emplace(std::move(value));
    if (auto w = std::exchange(s_->waiter, {})) w.resume();
  }
  // The waiter's co_await throws std::runtime_error(what).
  void fail(std::string what) const {
    if (s_->settled()) return;
    s_->failure.emplace(std::move(what));
    if (auto w = std::exchange(s_->waiter, {})) w.resume();
  }
  bool isSet() const { return s_->settled(); }

  class Awaiter {
   public:
    explicit Awaiter(std::shared_ptr<State> s) : s_(std::move(s)) {}
    Awaiter(const Awaiter&) = delete;
    Awaiter& operator=(const Awaiter&) = delete;
    ~Awaiter() { s_->waiter = {}; }
    bool await_ready() const noexcept { return s_->settled(); }
    void await_suspend(std::coroutine_handle<> h) { s_->waiter = h; }
    T await_resume() { return s_->take(); }

   private:
    std::shared_ptr<State> s_;
  };
  Awaiter operator co_await() const { return Awaiter(s_); }

  // Waits at most `limit`: yields the value, or nothing when the limit passed first.
  class TimedAwaiter {
   public:
    TimedAwaiter(std::shared_ptr<State> s, Clock& clock, Duration limit)
        : s_(std::move(s)), clock_(&clock), limit_(limit) {}
    TimedAwaiter(const TimedAwaiter&) = delete;
    TimedAwaiter& operator=(const TimedAwaiter&) = delete;
    ~TimedAwaiter() {
      s_->waiter = {};
      if (timer_ != 0) clock_->cancelTimer(timer_);
    }
    bool await_ready() const noexcept { return s_->settled(); }
    void await_suspend(std::coroutine_handle<> h) {
      s_->waiter = h;
      timer_ = clock_->startTimer(limit_, [this] {
        timer_ = 0;
        timedOut_ = true;
        if (auto w = std::exchange(s_->waiter, {})) w.resume();
      });
    }
    std::optional<T> await_resume() {
      if (timedOut_) return std::nullopt;
      return s_->take();
    }

   private:
    std::shared_ptr<State> s_;
    Clock* clock_;
    Duration limit_;
    TimerId timer_ = 0;
    bool timedOut_ = false;
  };
  TimedAwaiter waitFor(Clock& clock, Duration limit) const { return {s_, clock, limit}; }

 private:
  std::shared_ptr<State> s_;
};

}  // namespace trovik
