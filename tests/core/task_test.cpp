#include "core/task.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/one_shot.h"
#include "core/settle_guard.h"
#include "core/shared_one_shot.h"
#include "core/task_set.h"
#include "core/virtual_clock.h"
#include "tests/support/run_task.h"

using namespace std::chrono_literals;

namespace trovik {
namespace {

Task<int> addLater(VirtualClock& clock, int a, int b) {
  co_await sleepFor(clock, 100ms);
  co_return a + b;
}

Task<std::string> chain(VirtualClock& clock, std::vector<std::int64_t>& at) {
  int x = co_await addLater(clock, 1, 2);
  at.push_back(clock.nowMs());
  int y = co_await addLater(clock, x, 10);
  at.push_back(clock.nowMs());
  co_return std::to_string(y);
}

TEST(Task, IsLazyAndChainsAwaitsOnTheClock) {
  VirtualClock clock(0);
  std::vector<std::int64_t> at;
  Task<std::string> t = chain(clock, at);
  EXPECT_EQ(clock.pendingTimers(), 0u) << "nothing runs before start";
  t.start();
  clock.advance(99ms);
  EXPECT_TRUE(at.empty());
  clock.advance(1ms);
  EXPECT_EQ(at, (std::vector<std::int64_t>{100}));
  clock.advance(100ms);
  ASSERT_TRUE(t.done());
  EXPECT_EQ(t.result(), "13");
  EXPECT_EQ(at, (std::vector<std::int64_t>{100, 200}));
}

TEST(Task, DestroyingAPendingTaskCancelsItsSleep) {
  VirtualClock clock;
  bool resumed = false;
  auto body = [&]() -> Task<void> {
    co_await sleepFor(clock, 1s);
    resumed = true;
  };
  {
    Task<void> t = body();
    t.start();
    EXPECT_EQ(clock.pendingTimers(), 1u);
  }
  EXPECT_EQ(clock.pendingTimers(), 0u);
  clock.advance(2s);
  EXPECT_FALSE(resumed);
}

TEST(Task, DetachedTaskRunsToTheEndAndFreesItself) {
  VirtualClock clock;
  int steps = 0;
  auto body = [&]() -> Task<void> {
    ++steps;
    co_await sleepFor(clock, 10ms);
    ++steps;
  };
  body().detach();
  EXPECT_EQ(steps, 1);
  clock.advance(10ms);
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST(Task, ExceptionReachesTheAwaiter) {
  VirtualClock clock;
  auto thrower = []() -> Task<int> {
    throw std::logic_error("bug");
    co_return 0;
  };
  auto outer = [&]() -> Task<std::string> {
    try {
      co_await thrower();
    } catch (const std::logic_error& e) {
      co_return e.what();
    }
    co_return "none";
  };
  EXPECT_EQ(testing::runToCompletion(clock, outer()), "bug");
}

// Regression: an exception in a detached task ended the program, and one in a background
// task was dropped without a trace, leaving whatever waited on it waiting for good.
struct BackendLikeError {
  std::string message;
  std::string code;
};

TEST(Task, NoExceptionLeavesATaskUnhandled) {
  VirtualClock clock;
  auto throwsLater = [&clock]() -> Task<void> {
    co_await sleepFor(clock, 10ms);
    throw std::runtime_error("bad answer");
  };
  auto answersText = [&clock]() -> Task<Result<int>> {
    co_await sleepFor(clock, 10ms);
    throw std::runtime_error("bad answer");
  };
  auto answersError = []() -> Task<Result<int, BackendLikeError>> {
    throw std::runtime_error("bad row");
    co_return 1;
  };

  Result<int> text = testing::runToCompletion(clock, answersText());
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error(), "Unexpected error: bad answer");
  Result<int, BackendLikeError> error = testing::runToCompletion(clock, answersError());
  ASSERT_FALSE(error.ok());
  EXPECT_EQ(error.error().message, "Unexpected error: bad row");

  // Detached, in a task set, or started by an owner that keeps it and never reads its result:
  // each is logged once, when it ends.
  ::testing::internal::CaptureStderr();
  throwsLater().detach();
  TaskSet background;
  background.spawn(throwsLater());
  Task<void> kept = throwsLater();
  kept.start();
  clock.advance(10ms);
  std::move(kept).detach();
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(background.running(), 0u);
  std::size_t lines = 0;
  for (std::size_t at = log.find("[task] unexpected error: bad answer"); at != std::string::npos;
       at = log.find("[task] unexpected error: bad answer", at + 1))
    ++lines;
  EXPECT_EQ(lines, 3u) << log;

  // An owner that reads the result still gets the exception.
  Task<void> read = throwsLater();
  ::testing::internal::CaptureStderr();
  read.start();
  clock.advance(10ms);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("bad answer"), std::string::npos);
  EXPECT_THROW(read.result(), std::runtime_error);
}

// A task that was to set a one-shot at its end and ends by an exception first fails it through
// its guard: every waiter ends with an error instead of waiting for good. Set, or cancelled
// with its owner, it fails nothing.
template <typename Slot>
Task<void> settles(VirtualClock& clock, Slot slot, bool throws) {
  const SettleGuard settle(slot);
  co_await sleepFor(clock, 10ms);
  if (throws) throw std::runtime_error("bad answer");
  slot.set(7);
}

template <typename Slot>
Task<std::string> waitsOn(Slot slot) {
  try {
    const int value = co_await slot;
    co_return std::to_string(value);
  } catch (const std::runtime_error& e) {
    co_return std::string("failed: ") + e.what();
  }
}

template <typename Slot>
void checkSettleGuard() {
  VirtualClock clock;
  const std::string failed = std::string("failed: ") + UNSETTLED_BY_EXCEPTION;
  for (const bool throws : {false, true}) {
    Slot slot;
    Task<std::string> waiter = waitsOn(slot);
    waiter.start();
    ::testing::internal::CaptureStderr();
    settles(clock, slot, throws).detach();
    clock.advance(10ms);
    (void)::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(waiter.done()) << "thrown: " << throws;
    EXPECT_EQ(waiter.result(), throws ? failed : "7");
    Task<std::string> late = waitsOn(slot);
    late.start();
    ASSERT_TRUE(late.done());
    EXPECT_EQ(late.result(), throws ? failed : "7");
  }
  Slot slot;
  Task<std::string> waiter = waitsOn(slot);
  waiter.start();
  settles(clock, slot, true).start();  // destroyed at once, before it could throw
  clock.advance(10ms);
  EXPECT_FALSE(waiter.done());
  EXPECT_FALSE(slot.isSet());
}

TEST(SettleGuard, FailsTheOneShotOfATaskThatEndsByAnException) {
  checkSettleGuard<OneShot<int>>();
  checkSettleGuard<SharedOneShot<int>>();
}

TEST(OneShot, DeliversAValueSetLaterOrEarlier) {
  OneShot<int> later;
  std::optional<int> got;
  auto wait = [&](OneShot<int> s) -> Task<void> { got = co_await s; };
  Task<void> t = wait(later);
  t.start();
  EXPECT_FALSE(got);
  later.set(7);
  later.set(8);  // ignored
  EXPECT_EQ(got, 7);

  OneShot<int> early;
  early.set(3);
  Task<void> t2 = wait(early);
  t2.start();
  EXPECT_EQ(got, 3);
}

TEST(OneShot, TimedWaitGivesUpExactlyAtTheLimit) {
  VirtualClock clock;
  OneShot<int> slot;
  std::optional<std::optional<int>> got;
  auto wait = [&]() -> Task<void> { got = co_await slot.waitFor(clock, 10s); };
  Task<void> t = wait();
  t.start();
  clock.advance(9999ms);
  EXPECT_FALSE(got);
  clock.advance(1ms);
  ASSERT_TRUE(got);
  EXPECT_FALSE(*got);
  slot.set(1);  // too late: nobody resumes
  EXPECT_TRUE(t.done());
}

TEST(OneShot, TimedWaitTakesAValueBeforeTheLimitAndCancelsItsTimer) {
  VirtualClock clock;
  OneShot<int> slot;
  std::optional<std::optional<int>> got;
  auto wait = [&]() -> Task<void> { got = co_await slot.waitFor(clock, 10s); };
  Task<void> t = wait();
  t.start();
  clock.advance(3s);
  slot.set(5);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, 5);
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST(OneShot, DestroyedWaiterIsNotResumed) {
  VirtualClock clock;
  OneShot<int> slot;
  bool after = false;
  auto wait = [&]() -> Task<void> {
    co_await slot.waitFor(clock, 10s);
    after = true;
  };
  {
    Task<void> t = wait();
    t.start();
  }
  slot.set(1);
  clock.advance(20s);
  EXPECT_FALSE(after);
}

}  // namespace
}  // namespace trovik
