#pragma once

#include <cassert>
#include <coroutine>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "core/clock.h"
#include "core/result.h"

namespace trovik {

// A lazily started coroutine that resumes wherever the thing it awaits resumes it: on the
// core's loop thread, since timers and host events are delivered there.
//
// Ownership: the Task owns the coroutine frame. Destroying a Task that has not finished
// destroys the frame, which cancels whatever it awaits (a sleep's timer, a one-shot's wait).
// detach() hands the frame over to itself; it then frees itself when it finishes.
//
// No exception crosses a task's boundary unhandled. Exceptions are bugs (or an outside answer
// read without checking its shape), and the program must not end or hang on one:
// - a task whose value is a Result answers an exception that ends it as a failure, with the
//   exception's text, so its caller shows it as any other error;
// - an exception that ends any other task reaches its awaiter; when no one awaits the task
//   (detached, or run with start()) it is logged where it ends, and result() still rethrows
//   it for an owner that reads it.
//
// g++ 12 miscompiles some coroutine code; write around it:
// - a co_await inside an if condition can leave the coroutine unfinished: await into a local;
// - a lambda or a braced JSON list built inside a co_await expression is destroyed twice or
//   rejected: name it in a local first.
template <typename T = void>
class Task;

namespace detail {

// The text of an exception that ended a task.
inline std::string exceptionText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "an unknown exception";
  }
}

// Tasks have no logger of their own; the program's log is standard error.
inline void logTaskException(const std::exception_ptr& error) {
  const std::string line = "[task] unexpected error: " + exceptionText(error) + "\n";
  std::fputs(line.c_str(), stderr);
}

template <typename T>
struct IsResult : std::false_type {};
template <typename V, typename E>
struct IsResult<Result<V, E>> : std::true_type {};

// The error value of type E for an exception with text `what`. An error type may say how
// itself, with `E taskError(std::type_identity<E>, std::string what)` found by argument-
// dependent lookup; otherwise the text is "Unexpected error: <what>", in E's message member
// when it has one, else E made from it.
template <typename E>
E errorFromException(std::string what) {
  if constexpr (requires { taskError(std::type_identity<E>{}, std::move(what)); }) {
    return taskError(std::type_identity<E>{}, std::move(what));
  } else if constexpr (requires(E e) { e.message = std::move(what); }) {
    E error;
    error.message = "Unexpected error: " + what;
    return error;
  } else {
    return E("Unexpected error: " + what);
  }
}

struct TaskPromiseBase {
  std::coroutine_handle<> continuation;
  std::exception_ptr error;
  bool detached = false;

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    // Without an awaiter no one hears of an exception that ended the task: it is logged here.
    template <typename P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
      TaskPromiseBase& p = h.promise();
      if (p.continuation) return p.continuation;
      if (p.error) logTaskException(p.error);
      if (p.detached) h.destroy();
      return std::noop_coroutine();
    }
    void await_resume() const noexcept {}
  };

  std::suspend_always initial_suspend() const noexcept { return {}; }
  FinalAwaiter final_suspend() const noexcept { return {}; }
  void unhandled_exception() noexcept { error = std::current_exception(); }
};

template <typename T>
struct TaskPromise : TaskPromiseBase {
  std::optional<T> value;
  Task<T> get_return_object() noexcept;
  // A Result task fails with the exception's text (logged here, where it happened).
  void unhandled_exception() noexcept {
    if constexpr (IsResult<T>::value) {
      const std::exception_ptr caught = std::current_exception();
      logTaskException(caught);
      value.emplace(
          fail(errorFromException<std::decay_t<decltype(value->error())>>(exceptionText(caught))));
    } else {
      error = std::current_exception();
    }
  }
  template <typename U>
  void return_value(U&& v) {
    value.emplace(std::forward<U>(v));
  }
  T take() {
    if (error) std::rethrow_exception(error);
    return std::move(*value);
  }
};

template <>
struct TaskPromise<void> : TaskPromiseBase {
  Task<void> get_return_object() noexcept;
  void return_void() const noexcept {}
  void take() const {
    if (error) std::rethrow_exception(error);
  }
};

}  // namespace detail

template <typename T>
class [[nodiscard]] Task {
 public:
  using promise_type = detail::TaskPromise<T>;
  using Handle = std::coroutine_handle<promise_type>;

  Task() = default;
  explicit Task(Handle h) : h_(h) {}
  Task(Task&& other) noexcept
      : h_(std::exchange(other.h_, {})), started_(std::exchange(other.started_, false)) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      reset();
      h_ = std::exchange(other.h_, {});
      started_ = std::exchange(other.started_, false);
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { reset(); }

  bool valid() const { return static_cast<bool>(h_); }
  bool done() const { return h_ && h_.done(); }

  // Runs the task until its first suspension; the Task keeps owning it. An exception that
  // ends it is logged when it ends (no one awaits it), and result() rethrows it.
  void start() {
    assert(h_ && !started_);
    started_ = true;
    h_.resume();
  }
  // The result of a started task that is done.
  T result() {
    assert(done());
    return h_.promise().take();
  }
  // Runs the task (if not yet started) and lets it free itself when it finishes.
  void detach() && {
    if (!h_) return;
    Handle h = std::exchange(h_, {});
    if (h.done()) {  // started, so an exception that ended it was logged then
      h.destroy();
      return;
    }
    h.promise().detached = true;
    if (!std::exchange(started_, false)) h.resume();
  }
  // Destroys the frame, cancelling the work if it is still running.
  void reset() {
    if (h_) std::exchange(h_, {}).destroy();
    started_ = false;
  }

  // Awaiting runs a task that has not been started and resumes the awaiting coroutine when
  // it finishes.
  bool await_ready() const noexcept { return false; }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept {
    assert(h_ && !started_);
    started_ = true;
    h_.promise().continuation = awaiting;
    return h_;
  }
  T await_resume() { return h_.promise().take(); }

 private:
  Handle h_;
  bool started_ = false;
};

namespace detail {
template <typename T>
Task<T> TaskPromise<T>::get_return_object() noexcept {
  return Task<T>(std::coroutine_handle<TaskPromise<T>>::from_promise(*this));
}
inline Task<void> TaskPromise<void>::get_return_object() noexcept {
  return Task<void>(std::coroutine_handle<TaskPromise<void>>::from_promise(*this));
}
}  // namespace detail

// co_await sleepFor(clock, 2s): resumes after the delay on the clock's timer. Destroying the
// awaiting frame cancels the timer.
class SleepAwaiter {
 public:
  SleepAwaiter(Clock& clock, Duration delay) : clock_(&clock), delay_(delay) {}
  SleepAwaiter(const SleepAwaiter&) = delete;
  SleepAwaiter& operator=(const SleepAwaiter&) = delete;
  ~SleepAwaiter() {
    if (timer_ != 0) clock_->cancelTimer(timer_);
  }
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) {
    timer_ = clock_->startTimer(delay_, [this, h] {
      timer_ = 0;
      h.resume();
    });
  }
  void await_resume() const noexcept {}

 private:
  Clock* clock_;
  Duration delay_;
  TimerId timer_ = 0;
};

inline SleepAwaiter sleepFor(Clock& clock, Duration delay) {
  return {clock, delay};
}

}  // namespace trovik
