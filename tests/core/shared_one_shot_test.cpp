#include "core/shared_one_shot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/task.h"

namespace trovik {
namespace {

Task<void> waitFor(SharedOneShot<std::string> slot, std::vector<std::string>& got, int who) {
  const std::string value = co_await slot;
  got.push_back(std::to_string(who) + ":" + value);
}

TEST(SharedOneShot, ResumesEveryWaiterInOrderAndLateComersAtOnce) {
  SharedOneShot<std::string> slot;
  std::vector<std::string> got;
  auto a = waitFor(slot, got, 1);
  auto b = waitFor(slot, got, 2);
  a.start();
  b.start();
  EXPECT_TRUE(got.empty());
  slot.set("x");
  slot.set("ignored");
  EXPECT_EQ(got, (std::vector<std::string>{"1:x", "2:x"}));
  auto c = waitFor(slot, got, 3);
  c.start();
  EXPECT_TRUE(c.done());
  EXPECT_EQ(got.back(), "3:x");
}

TEST(SharedOneShot, AWaiterDestroyedByAnEarlierOneIsNotResumed) {
  SharedOneShot<std::string> slot;
  std::vector<std::string> got;
  Task<void> second = waitFor(slot, got, 2);
  auto first = [](SharedOneShot<std::string> s, Task<void>& other) -> Task<void> {
    co_await s;
    other.reset();
  };
  auto firstTask = first(slot, second);
  firstTask.start();
  second.start();
  slot.set("x");
  EXPECT_TRUE(firstTask.done());
  EXPECT_TRUE(got.empty());
}

}  // namespace
}  // namespace trovik
