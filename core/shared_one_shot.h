#pragma once

#include <algorithm>
#include <coroutine>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace trovik {

// A value delivered once, later, to any number of awaiting coroutines (one load or one
// refresh that several callers wait for). Copies share the same slot. set() resumes every
// waiter at once, in the order they started waiting, each with its own copy of the value; a
// second set() is ignored. A waiter whose frame is destroyed stops waiting. fail() ends every
// wait with an exception instead (the work that was to set it ended by one).
template <typename T>
class SharedOneShot {
  struct State {
    std::optional<T> value;
    std::optional<std::string> failure;
    std::vector<std::coroutine_handle<>> waiters;
    bool settled() const { return value || failure; }
  };

 public:
  SharedOneShot() : s_(std::make_shared<State>()) {}

  void set(T value) const {
    if (s_->settled()) return;
    s_->value.emplace(std::move(value));
    resumeAll();
  }
  // Each waiter's co_await throws std::runtime_error(what).
  void fail(std::string what) const {
    if (s_->settled()) return;
    s_->failure.emplace(std::move(what));
    resumeAll();
  }
  bool isSet() const { return s_->settled(); }

  class Awaiter {
   public:
    explicit Awaiter(std::shared_ptr<State> s) : s_(std::move(s)) {}
    Awaiter(const Awaiter&) = delete;
    Awaiter& operator=(const Awaiter&) = delete;
    ~Awaiter() {
      if (h_) std::erase(s_->waiters, h_);
    }
    bool await_ready() const noexcept { return s_->settled(); }
    void await_suspend(std::coroutine_handle<> h) {
      h_ = h;
      s_->waiters.push_back(h);
    }
    T await_resume() {
      h_ = {};
      if (s_->failure) throw std::runtime_error(*s_->failure);
      return *s_->value;
    }

   private:
    std::shared_ptr<State> s_;
    std::coroutine_handle<> h_;
  };
  Awaiter operator co_await() const { return Awaiter(s_); }

 private:
  // Keep the slot alive while waiters run: one of them may drop the last other copy. Taken
  // one at a time, so a waiter destroyed by an earlier one is never resumed.
  void resumeAll() const {
    const auto keep = s_;
    while (!keep->waiters.empty()) {
      const auto w = keep->waiters.front();
      keep->waiters.erase(keep->waiters.begin());
      w.resume();
    }
  }

  std::shared_ptr<State> s_;
};

}  // namespace trovik
