#pragma once

#include <algorithm>
#include <coroutine>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace trovik {

// A value delivered once, later, to any number of awaiting coroutines (one load or one
// refresh that several callers wait for). Copies share the same slot. set() resumes every
// waiter at once, in the order they started waiting, each with its own copy of the value; a
// second set() is ignored. A waiter whose frame is destroyed stops waiting.
template <typename T>
class SharedOneShot {
  struct State {
    std::optional<T> value;
    std::vector<std::coroutine_handle<>> waiters;
  };

 public:
  SharedOneShot() : s_(std::make_shared<State>()) {}

  void set(T value) const {
    if (s_->value) return;
    s_->value.emplace(std::move(value));
    // Keep the slot alive while waiters run: one of them may drop the last other copy. Taken
    // one at a time, so a waiter destroyed by an earlier one is never resumed.
    const auto keep = s_;
    while (!keep->waiters.empty()) {
      const auto w = keep->waiters.front();
      keep->waiters.erase(keep->waiters.begin());
      w.resume();
    }
  }
  bool isSet() const { return s_->value.has_value(); }

  class Awaiter {
   public:
    explicit Awaiter(std::shared_ptr<State> s) : s_(std::move(s)) {}
    Awaiter(const Awaiter&) = delete;
    Awaiter& operator=(const Awaiter&) = delete;
    ~Awaiter() {
      if (h_) std::erase(s_->waiters, h_);
    }
    bool await_ready() const noexcept { return s_->value.has_value(); }
    void await_suspend(std::coroutine_handle<> h) {
      h_ = h;
      s_->waiters.push_back(h);
    }
    T await_resume() {
      h_ = {};
      return *s_->value;
    }

   private:
    std::shared_ptr<State> s_;
    std::coroutine_handle<> h_;
  };
  Awaiter operator co_await() const { return Awaiter(s_); }

 private:
  std::shared_ptr<State> s_;
};

}  // namespace trovik
