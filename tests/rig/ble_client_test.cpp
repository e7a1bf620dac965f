/*
 * Runs the BLE client against a fake bridge that records commands, injects failures and emits host
 * events, all on one virtual clock. Requests go from the client through the bridge's command
 * table, while notifications, advertisements and disconnects come back as events that the client
 * routes to stored callbacks. Much of the checking concerns when those callbacks are forgotten:
 * after a stop, a failed start or a disconnect. The device request tests add the chooser, whose
 * outcome ends both the scan and the pending task.
 */
#include "rig/ble_client.h"

#include <gtest/gtest.h>

#include "rig/device_chooser_model.h"
#include "tests/support/fake_ble_bridge.h"
#include "tests/support/run_task.h"

using namespace std::chrono_literals;

namespace trovik::rig {
namespace {

using testing::FakeBleBridge;
using testing::runToCompletion;

const std::string DEV = "0A:1B:2C:3D:4E:5F";
// Callers pass the upper-case forms and the bridge is expected to receive the lower-case ones, so
// a missing conversion shows up as a mismatch in the recorded arguments.
const std::string SVC = "0000FEE7-0000-1000-8000-00805F9B34FB";
const std::string SVC_LOWER = "0000fee7-0000-1000-8000-00805f9b34fb";
const std::string CHR = "0000FEC2-0000-1000-8000-00805F9B34FB";
const std::string CHR_LOWER = "0000fec2-0000-1000-8000-00805f9b34fb";

// Declaration order matters: the bridge and the chooser are built on the clock, and the client on
// the bridge's table and the chooser. Destruction runs in reverse, so the client goes first.
struct BleClientTest : ::testing::Test {
  VirtualClock clock;
  FakeBleBridge bridge{clock};
  DeviceChooserModel chooser{clock};
  BleClient client{bridge.table, chooser};

  // A failed ASSERT leaves only this helper, not the test that called it, so the test would carry
  // on unconnected.
  void connect(DropCallback onDrop = nullptr) {
    ASSERT_TRUE(runToCompletion(clock, client.connect(DEV, std::move(onDrop))).ok());
  }
};

TEST_F(BleClientTest, CommandsCarryLowerCaseUuidsAndByteLists) {
  connect();
  ASSERT_TRUE(runToCompletion(clock, client.write(DEV, SVC, CHR, {0xB9, 0x01})).ok());
  bridge.readValue = {0x31, 0x2D};
  auto read = runToCompletion(clock, client.read(DEV, SVC, CHR));
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(*read, (Bytes{0x31, 0x2D}));

  // No timeout was passed to connect, so the recorded 10000 ms is the client's default.
  auto connectArgs = bridge.callsOf(ble::CMD_CONNECT).at(0).args;
  EXPECT_EQ(connectArgs, (Json{{"deviceId", DEV}, {"timeoutMs", 10000}}));
  EXPECT_EQ(bridge.callsOf(ble::CMD_WRITE).at(0).args, (Json{{"deviceId", DEV},
                                                             {"service", SVC_LOWER},
                                                             {"characteristic", CHR_LOWER},
                                                             {"value", {0xB9, 0x01}}}));
  EXPECT_EQ(bridge.callsOf(ble::CMD_READ).at(0).args["service"], SVC_LOWER);
  // The list stays empty even though a device is connected at this point.
  EXPECT_TRUE(client.getDevices().empty());
}

TEST_F(BleClientTest, FailuresCarryTheHostErrorText) {
  // No connect came first, so the host refuses the write and its text must arrive unchanged as the
  // error.
  auto write = runToCompletion(clock, client.write(DEV, SVC, CHR, {1}));
  ASSERT_FALSE(write.ok());
  EXPECT_EQ(write.error(), "Not connected");
  bridge.failWith(ble::CMD_INIT, "No Bluetooth adapter found");
  auto init = runToCompletion(clock, client.initialize());
  ASSERT_FALSE(init.ok());
  EXPECT_EQ(init.error(), "No Bluetooth adapter found");
}

TEST_F(BleClientTest, NotificationsReachTheCallbackUnderTheirKeyOnly) {
  connect();
  std::vector<Bytes> got;
  ASSERT_TRUE(runToCompletion(clock, client.startNotifications(DEV, SVC, CHR, [&](const Bytes& b) {
                got.push_back(b);
              })).ok());
  EXPECT_EQ(bridge.callsOf(ble::CMD_START_NOTIFICATIONS).at(0).args["characteristic"], CHR_LOWER);
  // The host sends lower-case UUIDs; the key lower-cases them anyway.
  bridge.notify(DEV, SVC_LOWER, CHR_LOWER, {0xA9, 0x11});
  // Upper-case UUIDs in an event still find the callback. The next two events differ in device id
  // or in characteristic and must not, which leaves two of the four payloads.
  bridge.notify(DEV, SVC, CHR, {0xA3});
  bridge.notify("11:22:33:44:55:66", SVC_LOWER, CHR_LOWER, {0xFF});
  bridge.notify(DEV, SVC_LOWER, "0000fec1-0000-1000-8000-00805f9b34fb", {0xFE});
  EXPECT_EQ(got, (std::vector<Bytes>{{0xA9, 0x11}, {0xA3}}));

  ASSERT_TRUE(runToCompletion(clock, client.stopNotifications(DEV, SVC, CHR)).ok());
  // The same event was delivered before the stop; now the count has to stay at 2.
  bridge.notify(DEV, SVC_LOWER, CHR_LOWER, {0xA9});
  EXPECT_EQ(got.size(), 2u);
}

TEST_F(BleClientTest, FailedSubscriptionForgetsTheCallback) {
  connect();
  // The callback must not outlive a failed start, or the notification sent below would still reach
  // it.
  bridge.failNext(ble::CMD_START_NOTIFICATIONS, "Subscribe timed out");
  int calls = 0;
  auto r = runToCompletion(
      clock, client.startNotifications(DEV, SVC, CHR, [&](const Bytes&) { ++calls; }));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Subscribe timed out");
  bridge.notify(DEV, SVC_LOWER, CHR_LOWER, {0xA9});
  EXPECT_EQ(calls, 0);
}

TEST_F(BleClientTest, DisconnectEventCallsTheDropCallbackOnceAndForgetsDataCallbacks) {
  std::vector<std::string> drops;
  connect([&](const std::string& id) { drops.push_back(id); });
  int data = 0;
  ASSERT_TRUE(runToCompletion(clock, client.startNotifications(DEV, SVC, CHR, [&](const Bytes&) {
                ++data;
              })).ok());
  bridge.drop(DEV);
  EXPECT_EQ(drops, (std::vector<std::string>{DEV}));
  // A second disconnect event for the same device finds no callback left, so the count stays at 1.
  bridge.table.emit(ble::EVENT_DISCONNECTED, {{"deviceId", DEV}});
  EXPECT_EQ(drops.size(), 1u) << "the drop callback is forgotten after its call";
  // Losing the connection also ends the subscription without a stopNotifications call, so a late
  // value is dropped.
  bridge.notify(DEV, SVC_LOWER, CHR_LOWER, {0xA9});
  EXPECT_EQ(data, 0);
}

TEST_F(BleClientTest, FailedConnectForgetsTheDropCallbackAndPassesTheTimeout) {
  int drops = 0;
  bridge.failNext(ble::CMD_CONNECT, "Connection timed out");
  auto r = runToCompletion(clock, client.connect(
                                      DEV, [&](const std::string&) { ++drops; }, 5000ms));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Connection timed out");
  EXPECT_EQ(bridge.callsOf(ble::CMD_CONNECT).at(0).args["timeoutMs"], 5000);
  // The connection never came up, so a disconnect event for this device must not be reported as a
  // drop.
  bridge.table.emit(ble::EVENT_DISCONNECTED, {{"deviceId", DEV}});
  EXPECT_EQ(drops, 0);
}

TEST_F(BleClientTest, ScanResultsGoToTheCurrentCallbackUntilStopped) {
  std::vector<ScanResult> seen;
  ASSERT_TRUE(runToCompletion(clock, client.requestLEScan({SVC}, [&](const ScanResult& r) {
                seen.push_back(r);
              })).ok());
  EXPECT_EQ(bridge.callsOf(ble::CMD_SCAN_START).at(0).args, (Json{{"services", {SVC_LOWER}}}));
  bridge.advertise(DEV, "Switch", -50, {SVC_LOWER});
  // An advertisement may lack both name and signal strength; these stay unset in the result
  // instead of turning into an empty name or 0.
  bridge.advertise("11:22:33:44:55:66", std::nullopt, std::nullopt);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].name, "Switch");
  EXPECT_EQ(seen[0].rssi, -50);
  EXPECT_EQ(seen[0].uuids, (std::vector<std::string>{SVC_LOWER}));
  EXPECT_FALSE(seen[1].name);
  EXPECT_FALSE(seen[1].rssi);
  ASSERT_TRUE(runToCompletion(clock, client.stopLEScan()).ok());
  bridge.advertise(DEV, "Switch", -50);
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(BleClientTest, FailedScanStartForgetsTheCallback) {
  bridge.failNext(ble::CMD_SCAN_START, "bad uuid x: invalid length");
  int seen = 0;
  auto r = runToCompletion(clock, client.requestLEScan({"x"}, [&](const ScanResult&) { ++seen; }));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "bad uuid x: invalid length");
  // After the failed start an advertisement has nowhere to go, so the counter stays at 0.
  bridge.advertise(DEV, "Switch", -50);
  EXPECT_EQ(seen, 0);
}

enum class ChooserEnd { Pick, Cancel, ScanFails };
struct RequestCase {
  const char* name;
  ChooserEnd end;
  const char* error;  // nullptr: a device is picked
};
// GoogleTest finds this by argument-dependent lookup and prints the case name in failure messages
// instead of raw bytes.
void PrintTo(const RequestCase& c, std::ostream* os) {
  *os << c.name;
}
class RequestDevice : public BleClientTest, public ::testing::WithParamInterface<RequestCase> {};

// The three endings share one set of final checks: the chooser is closed, no scan is running and
// exactly one stop command was sent, even when the scan never started.
TEST_P(RequestDevice, EndsWithTheChooserClosedAndNoScanRunning) {
  const RequestCase& c = GetParam();
  if (c.end == ChooserEnd::ScanFails)
    bridge.failNext(ble::CMD_SCAN_START, "No Bluetooth adapter found");
  Task<Result<ChosenDevice>> t = client.requestDevice({SVC});
  // The task is started by hand rather than run to completion, because it has to stay suspended
  // while the test acts as the user in the chooser.
  t.start();
  if (c.end != ChooserEnd::ScanFails) {
    EXPECT_TRUE(chooser.isOpen());
    EXPECT_TRUE(bridge.scanning);
    // The spaces around the name are deliberate: the chosen device must carry the name exactly as
    // advertised.
    bridge.advertise(DEV, "  Switch 2  ", -70);
    if (c.end == ChooserEnd::Pick) chooser.choose(DEV);
    if (c.end == ChooserEnd::Cancel) chooser.cancel();
  }
  clock.runDue();
  // The result may be read only once the task has finished, so this stops the test before
  // t.result().
  ASSERT_TRUE(t.done());
  Result<ChosenDevice> r = t.result();
  if (c.error) {
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), c.error);
  } else {
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, (ChosenDevice{DEV, "  Switch 2  "}));
  }
  EXPECT_FALSE(chooser.isOpen());
  EXPECT_FALSE(bridge.scanning);
  EXPECT_EQ(bridge.count(ble::CMD_SCAN_STOP), 1u);
}

INSTANTIATE_TEST_SUITE_P(Ends, RequestDevice,
                         ::testing::Values(RequestCase{"pick", ChooserEnd::Pick, nullptr},
                                           RequestCase{"cancel", ChooserEnd::Cancel,
                                                       "User cancelled device chooser"},
                                           RequestCase{"scan_fails", ChooserEnd::ScanFails,
                                                       "No Bluetooth adapter found"}),
                         [](const auto& info) { return std::string(info.param.name); });

// An error from stopping the scan must not replace the outcome the user caused, nor leave the task
// waiting.
TEST_F(BleClientTest, CancelStillResolvesWhenStoppingTheScanFails) {
  bridge.failWith(ble::CMD_SCAN_STOP, "adapter gone");
  Task<Result<ChosenDevice>> t = client.requestDevice({SVC});
  t.start();
  chooser.cancel();
  ASSERT_TRUE(t.done());
  EXPECT_EQ(t.result().error(), "User cancelled device chooser");
}

}  // namespace
}  // namespace trovik::rig
