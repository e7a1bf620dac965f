#include "core/virtual_clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/civil_time.h"

using namespace std::chrono_literals;

namespace trovik {
namespace {

TEST(VirtualClock, FiresOneTickLateNeverEarly) {
  VirtualClock clock;
  int fired = 0;
  clock.startTimer(500ms, [&] { ++fired; });
  clock.advance(499ms);
  EXPECT_EQ(fired, 0);
  clock.advance(1ms);
  EXPECT_EQ(fired, 1);
  clock.advance(10s);
  EXPECT_EQ(fired, 1);
}

TEST(VirtualClock, FiresInDeadlineOrderThenStartOrderWithNowAtEachDeadline) {
  VirtualClock clock(1000);
  std::vector<std::string> log;
  clock.startTimer(30ms, [&] { log.push_back("c@" + std::to_string(clock.nowMs())); });
  clock.startTimer(10ms, [&] { log.push_back("a@" + std::to_string(clock.nowMs())); });
  clock.startTimer(10ms, [&] { log.push_back("b@" + std::to_string(clock.nowMs())); });
  clock.advance(100ms);
  EXPECT_EQ(log, (std::vector<std::string>{"a@1010", "b@1010", "c@1030"}));
  EXPECT_EQ(clock.nowMs(), 1100);
}

TEST(VirtualClock, TimerStartedByCallbackFiresInSameAdvanceWhenDue) {
  VirtualClock clock(0);
  std::vector<std::int64_t> at;
  clock.startTimer(50ms, [&] {
    at.push_back(clock.nowMs());
    clock.startTimer(50ms, [&] { at.push_back(clock.nowMs()); });
  });
  clock.advance(120ms);
  EXPECT_EQ(at, (std::vector<std::int64_t>{50, 100}));
}

TEST(VirtualClock, CancelledAndZeroDelayTimers) {
  VirtualClock clock;
  int fired = 0;
  TimerId id = clock.startTimer(5ms, [&] { fired += 1; });
  clock.startTimer(0ms, [&] { fired += 10; });
  clock.cancelTimer(id);
  clock.cancelTimer(id);  // twice is harmless
  clock.cancelTimer(9999);
  EXPECT_EQ(fired, 0) << "a zero delay never runs inside startTimer";
  clock.runDue();
  EXPECT_EQ(fired, 10);
  clock.advance(1s);
  EXPECT_EQ(fired, 10);
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST(VirtualClock, ScopedTimerCancelsOnDestructionAndRestart) {
  VirtualClock clock;
  int fired = 0;
  {
    Timer t(clock);
    t.start(10ms, [&] { ++fired; });
  }
  Timer t(clock);
  t.start(10ms, [&] { fired += 10; });
  clock.advance(5ms);
  t.start(10ms, [&] { fired += 100; });  // restart: the first run is gone
  clock.advance(9ms);
  EXPECT_EQ(fired, 0);
  EXPECT_TRUE(t.pending());
  clock.advance(1ms);
  EXPECT_EQ(fired, 100);
  EXPECT_FALSE(t.pending());
}

TEST(VirtualClock, LocalTimeFollowsOffset) {
  // 2025-03-07 14:05:30 UTC
  VirtualClock utc(1741356330000);
  EXPECT_EQ(utc.localTime(), (LocalDateTime{2025, 3, 7, 14, 5, 30}));
  VirtualClock ahead(1741356330000, 600);  // UTC+10 crosses midnight
  EXPECT_EQ(ahead.localTime(), (LocalDateTime{2025, 3, 8, 0, 5, 30}));
}

TEST(CivilTime, IsoUtcText) {
  EXPECT_EQ(isoUtc(1741356330123), "2025-03-07T14:05:30.123Z");
  EXPECT_EQ(isoUtc(0), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(isoUtc(-1), "1969-12-31T23:59:59.999Z");
}

}  // namespace
}  // namespace trovik
