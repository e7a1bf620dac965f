/*
 * Tests ConnectFlow alone, with its scan control, connect call and status questions replaced by
 * lambdas. `press` starts an attempt that stops at a pending answer, so a test can look at the
 * state in the middle, and `finish` supplies the answer and lets the flow run to its end. Calls
 * are logged in order and each change notice stores a snapshot of the flow's JSON, so both the
 * sequence of actions and the sequence of shown states can be compared. Error expiry depends only
 * on the virtual clock.
 */
#include "app/shell/connect_flow.h"

#include <gtest/gtest.h>

#include "core/one_shot.h"
#include "core/virtual_clock.h"

namespace trovik::app {
namespace {

struct ConnectFlowFixture {
  VirtualClock clock;
  std::vector<std::string> calls;
  OneShot<bool> result;
  // This flag and the next are read through lambdas when the flow asks, so a test can change them
  // while a connect is pending.
  bool connectedAfter = false;
  bool autoConnect = false;
  std::vector<Json> seen;
  ConnectFlow flow{
      clock,
      {[this] { calls.push_back("stopScan"); }, [this] { calls.push_back("startScan"); },
       [this](rig::DeviceType t) -> Task<bool> {
         calls.push_back(std::string("connect ") + std::string(rig::deviceTypeId(t)));
         co_return co_await result;
       },
       [this] { return connectedAfter; }, [this] { return autoConnect; }}};
  ConnectFlowFixture() {
    flow.setChangeListener([this] { seen.push_back(flow.toJson()); });
  }
  // Starts a connect and leaves it waiting for the rig service's answer.
  Task<bool> press(rig::DeviceType type = rig::DeviceType::Switch2) {
    Task<bool> t = flow.run(type);
    t.start();
    return t;
  }
  void finish(Task<bool>& t, bool linked) {
    result.set(linked);
    // A fresh answer replaces the used one, so the next `press` waits again instead of getting the
    // old result.
    result = OneShot<bool>();
    ASSERT_TRUE(t.done());
    EXPECT_EQ(t.result(), linked);
  }
};

const Json CONNECTING{{"connecting", true}, {"error", nullptr}};
const Json FAILED{{"connecting", false}, {"error", ConnectFlow::FAILED}};
const Json IDLE{{"connecting", false}, {"error", nullptr}};

TEST(ConnectFlow, StopsTheScanThenConnectsWhileConnectingIsShown) {
  ConnectFlowFixture f;
  Task<bool> t = f.press(rig::DeviceType::SwitchGo);
  EXPECT_EQ(f.calls, (std::vector<std::string>{"stopScan", "connect switchgo"}));
  EXPECT_EQ(f.flow.toJson(), CONNECTING);
  f.connectedAfter = true;
  f.finish(t, true);
  EXPECT_EQ(f.seen, (std::vector<Json>{CONNECTING, IDLE}));
}

struct ScanCase {
  bool linked;
  bool connectedAfter;
  bool autoConnect;
  bool restartsScan;
};

TEST(ConnectFlow, ScansInTheBackgroundAgainOnlyWhenUnconnectedWithAutoConnectOn) {
  // The last two rows both link successfully and differ only in whether the link is still up at
  // the end, which shows that the current connection decides, not the connect's result.
  const std::vector<ScanCase> cases{
      {false, false, true, true},
      {false, false, false, false},
      {true, true, true, false},
      {true, false, true, true},  // the link dropped again before the flow ended
  };
  for (const ScanCase& c : cases) {
    ConnectFlowFixture f;
    f.autoConnect = c.autoConnect;
    Task<bool> t = f.press();
    // Set while the connect is still pending, since the flow has to see the link as it stands
    // after the answer.
    f.connectedAfter = c.connectedAfter;
    f.finish(t, c.linked);
    EXPECT_EQ(f.calls.back() == "startScan", c.restartsScan)
        << c.linked << c.connectedAfter << c.autoConnect;
  }
}

TEST(ConnectFlow, FailureShowsTheErrorForSevenSeconds) {
  ConnectFlowFixture f;
  Task<bool> t = f.press();
  f.finish(t, false);
  EXPECT_EQ(f.flow.toJson(), FAILED);
  // Stops one millisecond short, so the two checks pin the expiry to exactly the stated time.
  f.clock.advance(ConnectFlow::ERROR_SHOWN_FOR - Duration(1));
  EXPECT_EQ(f.flow.toJson(), FAILED);
  f.clock.advance(Duration(1));
  EXPECT_EQ(f.flow.toJson(), IDLE);
  EXPECT_EQ(f.seen, (std::vector<Json>{CONNECTING, FAILED, IDLE}));
}

TEST(ConnectFlow, ASecondErrorWithinSevenSecondsRestartsTheSevenSeconds) {
  ConnectFlowFixture f;
  Task<bool> first = f.press();
  f.finish(first, false);
  f.clock.advance(Duration(5000));
  Task<bool> second = f.press();
  EXPECT_EQ(f.flow.error(), std::nullopt);  // a new attempt clears the old error
  f.finish(second, false);
  // Counted from the first failure, the second came at 5000 ms. This reaches 11999 ms, well past
  // the 7000 ms at which the first timer would have cleared the error; the next millisecond makes
  // 12000.
  f.clock.advance(Duration(6999));
  EXPECT_EQ(f.flow.toJson(), FAILED);
  f.clock.advance(Duration(1));
  EXPECT_EQ(f.flow.toJson(), IDLE);
}

TEST(ConnectFlow, DismissClearsTheErrorAtOnce) {
  ConnectFlowFixture f;
  Task<bool> t = f.press();
  f.finish(t, false);
  f.flow.dismissError();
  EXPECT_EQ(f.flow.toJson(), IDLE);
  // Dismissing also has to cancel the expiry timer, which could otherwise fire during a later
  // attempt's error.
  EXPECT_EQ(f.clock.pendingTimers(), 0u);
}

TEST(ConnectFlow, APressWhileConnectingDoesNothing) {
  ConnectFlowFixture f;
  Task<bool> t = f.press();
  Task<bool> again = f.press(rig::DeviceType::SwitchGo);
  ASSERT_TRUE(again.done());
  // The extra press ends at once with false, and the log shows it neither stopped the scan nor
  // reached the connect call with its other device type.
  EXPECT_FALSE(again.result());
  EXPECT_EQ(f.calls, (std::vector<std::string>{"stopScan", "connect switch2"}));
  f.finish(t, true);
}

}  // namespace
}  // namespace trovik::app
