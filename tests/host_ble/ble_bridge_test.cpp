/*
 * Runs the BLE bridge's commands through its command table against a fake backend and a virtual
 * clock, so time limits are checked to the millisecond without a radio. Tests set up the devices
 * and answers in the backend, invoke a command, and move the clock themselves or let a helper do
 * it. They then look at the command's result, the calls the backend recorded and the events the
 * bridge emitted. Stack events go the other way: a test calls the backend's sink or a stored
 * listener directly. Backend, clock and event list are shared within one test, so several tests
 * clear the recorded calls before the step they judge.
 */
#include "host/ble/ble_bridge.h"

#include <gtest/gtest.h>

#include "core/virtual_clock.h"
#include "tests/host_ble/fake_ble_backend.h"
#include "tests/support/recording_logger.h"

namespace trovik::testing {
namespace {

using Answer = FakeBleBackend::Answer;

// Upper case, as the fake's device map holds it. Some tests connect with the lower-case spelling,
// which the bridge has to match to this one.
const std::string RIG = "C0:FF:EE:00:00:01";
const std::string SERVICE = "0000fee7-0000-1000-8000-00805f9b34fb";
const std::string WRITE = "0000fec1-0000-1000-8000-00805f9b34fb";
const std::string NOTIFY = "0000fec2-0000-1000-8000-00805f9b34fb";

class BleBridgeTest : public ::testing::Test {
 protected:
  // The commands must be registered before a test can invoke them, and the listener is in place
  // before the first command so that no event is missed.
  BleBridgeTest() {
    bridge.registerCommands();
    recording = table.listenAll([this](const std::string& e, const Json& p) {
      events.push_back({e, p});
    });
    // WRITE offers both write modes by default. Tests that need other flags replace this list
    // before they connect, because it is what service discovery returns.
    backend.characteristics = {{SERVICE, WRITE, {"write-without-response", "write"}, "w"},
                               {SERVICE, NOTIFY, {"notify"}, "n"}};
  }
  // Starts a command; the test moves the clock and looks at the task.
  Task<CommandResult> start(const std::string& name, Json args) {
    Task<CommandResult> task = table.invoke(name, std::move(args));
    task.start();
    return task;
  }
  // Jumps from one timer deadline to the next until the command ends. A negative deadline ends the
  // loop, so a command that hangs with no timer left fails the test instead of looping for ever.
  CommandResult run(const std::string& name, Json args) {
    auto task = start(name, std::move(args));
    while (!task.done() && clock.nextDeadline() >= 0) clock.advanceTo(clock.nextDeadline());
    EXPECT_TRUE(task.done()) << name;
    return task.done() ? task.result() : CommandResult(fail("still running"));
  }
  // Adds the device to the backend's map when a timer fires, ms after the call. The search can
  // find it only at its first look after that moment.
  void appearAt(std::int64_t ms, const std::string& id = RIG) {
    clock.startTimer(Duration(ms), [this, id] {
      backend.devices[id] = {"Switch 2", -60, {SERVICE}};
    });
  }
  std::size_t count(const std::string& name) const {
    return static_cast<std::size_t>(
        std::count_if(events.begin(), events.end(), [&](auto& e) { return e.first == name; }));
  }
  Json charArgs(const std::string& id, const std::string& c) const {
    return {{"deviceId", id}, {"service", SERVICE}, {"characteristic", c}};
  }

  // Declaration order matters: the bridge is built from the four members above it, and the
  // recording, declared last, is destroyed first, before the event list its callback writes to.
  VirtualClock clock{0};
  FakeBleBackend backend;
  CommandTable table;
  RecordingLogger log;
  ble::BleBridge bridge{backend, clock, table, log};
  std::vector<std::pair<std::string, Json>> events;
  Subscription recording;
};

struct SearchCase {
  std::uint64_t timeoutMs;
  std::int64_t appearsAt;  // -1: never
  std::int64_t decidedAt;  // when the search ends
  bool found;
};

class ConnectSearch : public BleBridgeTest, public ::testing::WithParamInterface<SearchCase> {};

// The clock first stops 1 ms short of the decision, where nothing may have happened yet, and then
// steps onto it. With looks every 200 ms, a rig that appears at 150 is found at 200, and one that
// appears at 2801 misses the look at 2800 and is found at 3000, the last one.
TEST_P(ConnectSearch, PollsEvery200msUntilTheDeadlineOfAtLeastOneSecond) {
  const SearchCase& c = GetParam();
  if (c.appearsAt >= 0) appearAt(c.appearsAt);
  auto task = start("ble_connect", {{"deviceId", RIG}, {"timeoutMs", c.timeoutMs}});
  clock.advanceTo(c.decidedAt - 1);
  EXPECT_FALSE(task.done());
  EXPECT_FALSE(backend.called("connect " + RIG));
  clock.advanceTo(c.decidedAt);
  if (c.found) {
    // The fake answers the connect and the discovery at once, so a found rig is fully connected in
    // the same millisecond.
    EXPECT_TRUE(backend.called("connect " + RIG));
    ASSERT_TRUE(task.done());
    EXPECT_TRUE(task.result().ok());
  } else {
    ASSERT_TRUE(task.done());
    auto r = task.result();
    // The error is read only from a failed result. An unexpected success compares as an empty
    // string and fails the check with a readable message.
    EXPECT_EQ(r.ok() ? "" : r.error(), "Device " + RIG + " not found");
  }
  EXPECT_TRUE(backend.called("startScan")) << "a search scan of the bridge's own";
  EXPECT_TRUE(backend.called("stopScan"));
}

INSTANTIATE_TEST_SUITE_P(
    Bridge, ConnectSearch,
    ::testing::Values(SearchCase{0, 999, 1000, true},    // found at the last look
                      SearchCase{0, 1001, 1000, false},  // too late for 0 ms
                      SearchCase{500, -1, 1000, false},  // 500 ms still searches 1 s
                      SearchCase{3000, 2801, 3000, true}, SearchCase{3000, -1, 3000, false},
                      SearchCase{0, 150, 200, true}),  // found within 200 ms
    [](const auto& info) {
      // GoogleTest allows only letters, digits and underscores in these names, and each must be
      // unique, so -1 is spelled Never.
      const SearchCase& c = info.param;
      return "timeout" + std::to_string(c.timeoutMs) + "_appears" +
             (c.appearsAt < 0 ? std::string("Never") : std::to_string(c.appearsAt));
    });

TEST_F(BleBridgeTest, SearchLeavesThePagesScanAlone) {
  ASSERT_TRUE(run("ble_scan_start", {{"services", Json::array()}}).ok());
  // Forgets the page's own startScan, so that the checks below see only what the search does.
  backend.calls.clear();
  appearAt(300);
  EXPECT_TRUE(run("ble_connect", {{"deviceId", RIG}, {"timeoutMs", 0}}).ok());
  EXPECT_FALSE(backend.called("startScan"));
  EXPECT_FALSE(backend.called("stopScan"));
}

TEST_F(BleBridgeTest, ConnectIsAllowedTheTimeLeftButAtLeastOneSecond) {
  backend.answers["connect"] = Answer::Never;
  appearAt(800);
  // The 900 ms are raised to the one-second minimum, so the search window ends at 1000.
  auto task = start("ble_connect", {{"deviceId", RIG}, {"timeoutMs", 900}});
  // Found at 800 with 200 ms left of the window: the connect step still gets 1000 ms.
  clock.advanceTo(1799);
  EXPECT_FALSE(task.done());
  clock.advanceTo(1800);
  ASSERT_TRUE(task.done());
  auto r = task.result();
  EXPECT_EQ(r.ok() ? "" : r.error(), "Connection timed out");
  EXPECT_TRUE(backend.called("disconnect " + RIG)) << "no half-open link";
}

TEST_F(BleBridgeTest, ConnectUsesTheCallersLongerWindow) {
  backend.answers["connect"] = Answer::Never;
  // An empty advertisement is enough for the device to be known. The first look finds it at 0,
  // which leaves the whole 5000 ms to the connect step.
  backend.devices[RIG] = {};
  auto task = start("ble_connect", {{"deviceId", RIG}, {"timeoutMs", 5000}});
  clock.advanceTo(4999);
  EXPECT_FALSE(task.done());
  clock.advanceTo(5000);
  ASSERT_TRUE(task.done());
  EXPECT_FALSE(task.result().ok());
}

TEST_F(BleBridgeTest, ServiceDiscoveryIsAllowedFifteenSeconds) {
  backend.answers["discoverServices"] = Answer::Never;
  backend.devices[RIG] = {};
  // The connect succeeds at 0, so discovery starts there. Its 15 s limit is its own and is not cut
  // short by the caller's 100 ms.
  auto task = start("ble_connect", {{"deviceId", RIG}, {"timeoutMs", 100}});
  clock.advanceTo(14'999);
  EXPECT_FALSE(task.done());
  clock.advanceTo(15'000);
  ASSERT_TRUE(task.done());
  auto r = task.result();
  EXPECT_EQ(r.ok() ? "" : r.error(), "Service discovery timed out");
  EXPECT_TRUE(backend.called("disconnect " + RIG));
  // The timed-out connect must leave no entry behind, or later commands would run on a link that
  // was never ready.
  EXPECT_EQ(run("ble_read", charArgs(RIG, NOTIFY)).error(), "Not connected");
}

TEST_F(BleBridgeTest, FailedConnectReportsTheStacksTextAndDisconnects) {
  backend.answers["connect"] = Answer::Fail;
  backend.devices[RIG] = {};
  auto r = run("ble_connect", {{"deviceId", RIG}, {"timeoutMs", 100}});
  EXPECT_EQ(r.ok() ? "" : r.error(), "connect failed in the stack");
  // The disconnect is sent even though the stack itself reported the failure.
  EXPECT_TRUE(backend.called("disconnect " + RIG));
}

struct LimitCase {
  const char* command;
  // Key into the fake's answers, and also the name of the test case.
  const char* operation;
  const char* error;
};
class OperationLimit : public BleBridgeTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(OperationLimit, GivesUpAfterTenSeconds) {
  backend.devices[RIG] = {};
  ASSERT_TRUE(run("ble_connect", {{"deviceId", RIG}, {"timeoutMs", 0}}).ok());
  // Set only after connecting, so that the command under test is the one that hangs.
  backend.answers[GetParam().operation] = Answer::Never;
  // Only the write goes to the WRITE characteristic. The value is sent with all four commands, and
  // the other three reach their time limit with the extra argument present.
  Json args = charArgs(RIG, std::string(GetParam().command) == "ble_write" ? WRITE : NOTIFY);
  args["value"] = Json::array({0xB1});
  // The limit is measured from here, not from zero, so the test does not depend on how long the
  // connect took.
  const std::int64_t started = clock.nowMs();
  auto task = start(GetParam().command, args);
  clock.advanceTo(started + 9'999);
  EXPECT_FALSE(task.done());
  clock.advanceTo(started + 10'000);
  ASSERT_TRUE(task.done());
  auto r = task.result();
  EXPECT_EQ(r.ok() ? "" : r.error(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Bridge, OperationLimit,
    ::testing::Values(LimitCase{"ble_write", "write", "Write timed out"},
                      LimitCase{"ble_read", "read", "Read timed out"},
                      LimitCase{"ble_start_notifications", "subscribe", "Subscribe timed out"},
                      LimitCase{"ble_stop_notifications", "unsubscribe", "Unsubscribe timed out"}),
    [](const auto& info) { return std::string(info.param.operation); });

TEST_F(BleBridgeTest, WriteModeFollowsTheWriteProperty) {
  struct Case {
    std::vector<std::string> flags;
    const char* mode;
  };
  // When both flags are offered, the one with a response wins.
  const Case cases[] = {{{"write"}, "request"},
                        {{"write-without-response"}, "command"},
                        {{"write-without-response", "write"}, "request"}};
  for (const Case& c : cases) {
    backend.characteristics = {{SERVICE, WRITE, c.flags, "w"}};
    // On the first pass the rig is unknown and the search fails, so the right-hand side adds it
    // and connects again. On later passes it is already known and the first connect succeeds.
    ASSERT_TRUE(run("ble_connect", {{"deviceId", RIG}, {"timeoutMs", 0}}).ok() ||
                (backend.devices[RIG] = {},
                 run("ble_connect", {{"deviceId", RIG}, {"timeoutMs", 0}}).ok()));
    // Two cases expect the same call text. Without this, the third could pass on the write
    // recorded by the first.
    backend.calls.clear();
    Json args = charArgs(RIG, WRITE);
    args["value"] = {0xB1, 0x04, 0x00, 0xB1};
    ASSERT_TRUE(run("ble_write", args).ok());
    EXPECT_TRUE(backend.called("write " + RIG + " " + WRITE + " " + c.mode)) << c.mode;
    // The next case needs a new link to discover its flags, since connecting to an id that is
    // still connected opens nothing.
    ASSERT_TRUE(run("ble_disconnect", {{"deviceId", RIG}}).ok());
  }
}

TEST_F(BleBridgeTest, WriteRefusesValuesThatAreNotBytes) {
  backend.devices[RIG] = {};
  ASSERT_TRUE(run("ble_connect", {{"deviceId", RIG}, {"timeoutMs", 0}}).ok());
  // One above the byte range, one below it, and text in place of a number.
  for (Json value : {Json::array({256}), Json::array({-1}), Json::array({"B1"})}) {
    Json args = charArgs(RIG, WRITE);
    args["value"] = value;
    auto r = run("ble_write", args);
    EXPECT_FALSE(r.ok()) << value.dump();
  }
  // WRITE has the write flag here, so a write that slipped through would have been recorded in
  // request mode.
  EXPECT_FALSE(backend.called("write " + RIG + " " + WRITE + " request"));
}

TEST_F(BleBridgeTest, ScanEventsPassTheHostsFilter) {
  // The second device has neither name nor signal strength, which must reach the page as null.
  backend.devices = {{"AA:00:00:00:00:01", {"Switch 2", -50, {SERVICE}}},
                     {"AA:00:00:00:00:02",
                      {std::nullopt, std::nullopt, {"000055e4-0000-1000-8000-00805f9b34fb"}}}};
  backend.sink({ble::AdapterEvent::Kind::Discovered, "AA:00:00:00:00:01"});
  EXPECT_EQ(count("ble:scan"), 0u) << "no page scan";
  // The filter is given in upper case and the device advertises in lower case; they must still
  // match. The second device's service is not in the filter, so only one event follows.
  ASSERT_TRUE(run("ble_scan_start", {{"services", {"0000FEE7-0000-1000-8000-00805F9B34FB"}}}).ok());
  backend.sink({ble::AdapterEvent::Kind::Discovered, "AA:00:00:00:00:01"});
  backend.sink({ble::AdapterEvent::Kind::Updated, "AA:00:00:00:00:02"});
  ASSERT_EQ(count("ble:scan"), 1u);
  EXPECT_EQ(events.back().second, (Json{{"deviceId", "AA:00:00:00:00:01"},
                                        {"name", "Switch 2"},
                                        {"rssi", -50},
                                        {"uuids", {SERVICE}}}));
  // A new start without a stop replaces the filter, and an empty list lets every device through.
  ASSERT_TRUE(run("ble_scan_start", {{"services", Json::array()}}).ok());
  backend.sink({ble::AdapterEvent::Kind::Updated, "AA:00:00:00:00:02"});
  EXPECT_EQ(events.back().second["name"], nullptr);
  EXPECT_EQ(events.back().second["rssi"], nullptr);
  ASSERT_TRUE(run("ble_scan_stop", Json::object()).ok());
  backend.sink({ble::AdapterEvent::Kind::Updated, "AA:00:00:00:00:02"});
  // One event from each scan; the one sent after the stop adds nothing.
  EXPECT_EQ(count("ble:scan"), 2u);
}

TEST_F(BleBridgeTest, ScanStopWithoutAScanDoesNotTouchTheAdapter) {
  EXPECT_TRUE(run("ble_scan_stop", Json::object()).ok());
  EXPECT_TRUE(backend.calls.empty());
}

// The filter must not outlive the failed start. This one is empty and would let the device
// through, so any event here would mean that it was kept.
TEST_F(BleBridgeTest, FailedScanStartClearsTheFilter) {
  backend.answers["startScan"] = Answer::Fail;
  backend.devices[RIG] = {"Switch 2", -50, {SERVICE}};
  auto r = run("ble_scan_start", {{"services", Json::array()}});
  EXPECT_EQ(r.ok() ? "" : r.error(), "startScan failed in the stack");
  backend.sink({ble::AdapterEvent::Kind::Discovered, RIG});
  EXPECT_EQ(count("ble:scan"), 0u);
}

TEST_F(BleBridgeTest, AdapterFailureIsNotKeptAndSuccessIsOpenedOnce) {
  backend.answers["openAdapter"] = Answer::Fail;
  EXPECT_EQ(run("ble_init", Json::object()).error(), "openAdapter failed in the stack");
  backend.answers["openAdapter"] = Answer::Ok;
  EXPECT_TRUE(run("ble_init", Json::object()).ok());
  EXPECT_TRUE(run("ble_init", Json::object()).ok());
  // The failed attempt and the first success make two calls; the third init finds the adapter
  // already open.
  EXPECT_EQ(std::count(backend.calls.begin(), backend.calls.end(), "openAdapter"), 2);
}

TEST_F(BleBridgeTest, DropEndsEveryEntryOfThePeripheralOnceEach) {
  backend.devices[RIG] = {};
  ASSERT_TRUE(run("ble_connect", {{"deviceId", RIG}, {"timeoutMs", 0}}).ok());
  // The same peripheral under a second spelling gets an entry of its own, as entries are kept by
  // the exact text the page gave.
  ASSERT_TRUE(run("ble_connect", {{"deviceId", "c0:ff:ee:00:00:01"}, {"timeoutMs", 0}}).ok());
  backend.sink({ble::AdapterEvent::Kind::Disconnected, RIG});
  // The stack may report one loss twice; the entries are gone by then, so the count stays at two.
  backend.sink({ble::AdapterEvent::Kind::Disconnected, RIG});
  ASSERT_EQ(count("ble:disconnected"), 2u);
  EXPECT_EQ(events[events.size() - 2].second, (Json{{"deviceId", RIG}}));
  EXPECT_EQ(events.back().second, (Json{{"deviceId", "c0:ff:ee:00:00:01"}}));
  EXPECT_TRUE(backend.listeners.empty()) << "notification streams end with their links";
}

TEST_F(BleBridgeTest, NotificationsCarryTheIdGivenAtConnect) {
  backend.devices[RIG] = {};
  ASSERT_TRUE(run("ble_connect", {{"deviceId", "c0:ff:ee:00:00:01"}, {"timeoutMs", 0}}).ok());
  // The listener is stored under the backend's id, while the event must carry the page's spelling.
  // at() throws if connecting opened no notification stream.
  backend.listeners.at(RIG)({SERVICE, NOTIFY, {0xA9, 0x03, 0xA9}});
  ASSERT_EQ(count("ble:notify"), 1u);
  EXPECT_EQ(events.back().second, (Json{{"deviceId", "c0:ff:ee:00:00:01"},
                                        {"service", SERVICE},
                                        {"characteristic", NOTIFY},
                                        {"value", {0xA9, 0x03, 0xA9}}}));
}

TEST_F(BleBridgeTest, ConnectingAgainToAConnectedIdOpensNoSecondLink) {
  backend.devices[RIG] = {};
  ASSERT_TRUE(run("ble_connect", {{"deviceId", RIG}, {"timeoutMs", 0}}).ok());
  backend.calls.clear();
  EXPECT_TRUE(run("ble_connect", {{"deviceId", RIG}, {"timeoutMs", 0}}).ok());
  // Not even a scan or a look for the adapter is allowed, only an immediate success.
  EXPECT_EQ(backend.calls, std::vector<std::string>{});
}

TEST_F(BleBridgeTest, MissingArgumentFailsBeforeTheRadioIsTouched) {
  // The timeoutMs argument is left out. The arguments must be read before the adapter is opened,
  // so the list of calls stays empty.
  auto r = run("ble_connect", {{"deviceId", RIG}});
  EXPECT_FALSE(r.ok());
  EXPECT_TRUE(backend.calls.empty());
}

}  // namespace
}  // namespace trovik::testing
