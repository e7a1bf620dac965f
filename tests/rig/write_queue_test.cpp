#include "rig/write_queue.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace trovik::rig {
namespace {

Task<Result<void>> afterGate(OneShot<bool> gate) {
  co_await gate;
  co_return Result<void>{};
}

Task<Result<void>> atOnce() {
  co_return Result<void>{};
}

// A job that throws as it is made (a bug) fails its caller and the callers queued behind it
// instead of leaving them, and every later write, waiting for good.
TEST(WriteQueue, AJobThatThrowsFailsTheWaitingCallersAndTheQueueGoesOn) {
  WriteQueue queue;
  const OneShot<bool> gate;
  auto first = queue.run([gate] { return afterGate(gate); });
  auto throws = queue.run([]() -> Task<Result<void>> { throw std::runtime_error("bad frame"); });
  auto behind = queue.run([] { return atOnce(); });
  first.start();
  throws.start();
  behind.start();
  EXPECT_EQ(queue.waiting(), 2u);
  ::testing::internal::CaptureStderr();
  gate.set(true);
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(first.done() && throws.done() && behind.done());
  EXPECT_TRUE(first.result().ok());
  EXPECT_FALSE(throws.result().ok());
  EXPECT_FALSE(behind.result().ok());
  EXPECT_NE(log.find("bad frame"), std::string::npos) << "the pump's end is logged";

  auto later = queue.run([] { return atOnce(); });
  later.start();
  ASSERT_TRUE(later.done());
  EXPECT_TRUE(later.result().ok());
}

}  // namespace
}  // namespace trovik::rig
