/*
 * Tests when the connection overlay appears, what it says and when it goes away. Each step edits
 * one lasting set of inputs and passes the whole set to the latch, as successive patches would,
 * while the virtual clock drives the hold timer. A connection key move starts the hold, and it
 * ends by time, by enough received data or by a failed connect. Syncing shows the overlay
 * separately from that hold.
 */
#include "app/shell/overlay_latch.h"

#include <gtest/gtest.h>

#include "core/virtual_clock.h"

namespace trovik::app {
namespace {

struct OverlayLatchFixture {
  VirtualClock clock;
  int changes = 0;
  OverlayLatch latch{clock, [this] { ++changes; }};
  OverlayInputs in;

  // Edits add up: fields a step does not mention keep the values of earlier steps.
  void set(auto&& edit) {
    edit(in);
    latch.update(in);
  }
  // Replays the three steps of a connect the user asked for, with the key at 1 when the link comes
  // up and 2 when the connect returns. No time passes, so the full hold still lies ahead.
  void connectByUser() {
    set([](OverlayInputs& i) { i.connecting = true; });
    set([](OverlayInputs& i) { i.connected = true, i.connectionKey = 1; });
    set([](OverlayInputs& i) { i.connecting = false, i.connectionKey = 2; });
  }
};

TEST(OverlayLatch, ShowsWhileConnectingThenHoldsForEightSecondsAfterTheLastKeyMove) {
  OverlayLatchFixture f;
  f.set([](OverlayInputs& i) { i.connecting = true; });
  EXPECT_TRUE(f.latch.visible());
  EXPECT_EQ(f.latch.content(), OverlayContent::Connecting);
  f.set([](OverlayInputs& i) { i.connected = true, i.connectionKey = 1; });
  f.clock.advance(Duration(5000));
  // The connect returning moves the key and restarts the 8 s.
  f.set([](OverlayInputs& i) { i.connecting = false, i.connectionKey = 2; });
  EXPECT_EQ(f.latch.content(), OverlayContent::LoadingProfiles);
  // The key moved to 2 at 5000 ms, so the hold ends at 13000 ms. Had the first move counted, the
  // overlay would have gone at 8000 ms.
  f.clock.advance(Duration(7999));
  EXPECT_TRUE(f.latch.visible());
  f.clock.advance(Duration(1));
  EXPECT_FALSE(f.latch.visible());
}

TEST(OverlayLatch, ClearsOnceFiveProfilesAndOneStatusArrived) {
  OverlayLatchFixture f;
  f.connectByUser();
  for (int n = 1; n <= 5; ++n) {
    f.set([n](OverlayInputs& i) { i.a3ReceivedCount = n; });
    // Still visible at n = 5, because the profiles alone are not enough without a status.
    EXPECT_TRUE(f.latch.visible()) << n;
    EXPECT_EQ(f.latch.toJson()["count"], n);
  }
  EXPECT_EQ(f.latch.content(), OverlayContent::WaitingForStatus);
  f.set([](OverlayInputs& i) { i.a9ReceivedCount = 1; });
  EXPECT_FALSE(f.latch.visible());
  // The cancelled timer does not bring it back or report again.
  const int changes = f.changes;
  f.clock.advance(Duration(10'000));
  EXPECT_FALSE(f.latch.visible());
  EXPECT_EQ(f.changes, changes);
}

// Three status reports cannot make up for the missing fifth profile: both conditions must hold.
TEST(OverlayLatch, AStatusReportAloneDoesNotClearIt) {
  OverlayLatchFixture f;
  f.connectByUser();
  f.set([](OverlayInputs& i) { i.a9ReceivedCount = 3, i.a3ReceivedCount = 4; });
  EXPECT_TRUE(f.latch.visible());
  EXPECT_EQ(f.latch.toJson()["count"], 4);
}

TEST(OverlayLatch, ClearsWhenTheConnectFailsAndShowsWhileSyncingWithoutTheLatch) {
  OverlayLatchFixture f;
  f.set([](OverlayInputs& i) { i.connecting = true; });
  f.set([](OverlayInputs& i) { i.connecting = false; });
  EXPECT_FALSE(f.latch.visible());
  // -1 means no timer is pending, so the failed connect left no hold behind.
  EXPECT_EQ(f.clock.nextDeadline(), -1);
  f.set([](OverlayInputs& i) { i.connected = true, i.connectionKey = 1; });
  f.set([](OverlayInputs& i) { i.a3ReceivedCount = 5, i.a9ReceivedCount = 1; });
  EXPECT_FALSE(f.latch.visible());
  f.set([](OverlayInputs& i) { i.postConnectSyncing = true; });
  EXPECT_TRUE(f.latch.visible());
  EXPECT_EQ(f.latch.toJson()["content"], "syncing");
}

// `connecting` is not set here at all; the key move alone starts the hold.
TEST(OverlayLatch, AnAutomaticReconnectionLatchesToo) {
  OverlayLatchFixture f;
  f.set([](OverlayInputs& i) { i.connected = true, i.connectionKey = 1; });
  EXPECT_TRUE(f.latch.visible());
  f.clock.advance(OverlayLatch::HOLD);
  EXPECT_FALSE(f.latch.visible());
}

}  // namespace
}  // namespace trovik::app
