/*
 * Presses a FriendsRefresh on a virtual clock and follows its label from running through the
 * cooldown back to ready. The reload passed in takes 400 ms, which gives the test a moment in
 * which it is still running.
 */
#include "app/social/friends_refresh.h"

#include <gtest/gtest.h>

#include "core/virtual_clock.h"

namespace trovik::app {
namespace {

TEST(FriendsRefresh, ReloadsThenCoolsDownForTenSeconds) {
  VirtualClock clock;
  int reloads = 0;
  FriendsRefresh refresh(clock, [&reloads, &clock]() -> Task<void> {
    ++reloads;
    co_await sleepFor(clock, Duration(400));
  });
  Task<bool> pressed = refresh.press();
  pressed.start();
  EXPECT_EQ(refresh.label(), "…");
  EXPECT_FALSE(refresh.enabled());
  clock.advance(Duration(400));
  ASSERT_TRUE(pressed.done());
  EXPECT_TRUE(pressed.result());
  const std::int64_t reloaded = clock.nowMs();
  EXPECT_EQ(refresh.label(), "10s");

  Task<bool> again = refresh.press();
  again.start();
  ASSERT_TRUE(again.done());
  EXPECT_FALSE(again.result()) << "no reload during the cooldown";
  EXPECT_EQ(reloads, 1);

  clock.advanceTo(reloaded + 1000);
  EXPECT_EQ(refresh.label(), "9s");
  // The seconds left are rounded up: with 1 ms to go the label still says 1s, and at zero it turns
  // to "Refresh".
  clock.advanceTo(reloaded + 9999);
  EXPECT_EQ(refresh.label(), "1s");
  EXPECT_FALSE(refresh.enabled());
  clock.advanceTo(reloaded + 10000);
  EXPECT_EQ(refresh.label(), "Refresh");
  EXPECT_TRUE(refresh.enabled());
}

}  // namespace
}  // namespace trovik::app
