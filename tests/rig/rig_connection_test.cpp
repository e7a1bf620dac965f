/*
 * Runs the rig service through its whole connection life: manual connects through a chooser, the
 * automatic scan and connect loop, drops, firmware reads and renaming. A fake Bluetooth bridge
 * records each command with its time and can be told to fail or delay one, while a test clock
 * moves only when told, so waits are checked to the millisecond. Settings, log lines and service
 * state are then compared. Many tests clear bridge.calls midway so that later counts cover just
 * the next phase.
 */
#include <gtest/gtest.h>

#include "rig/frames.h"
#include "tests/rig/rig_service_fixture.h"

namespace trovik::rig::testing {
namespace {

// The service ids the scans filter by. The chooser asks for the id of one model, the automatic
// loop for both, and the tests use this to tell whose scan is running.
const std::string SWITCH2_ADV = "0000fee7-0000-1000-8000-00805f9b34fb";
const std::string SWITCHGO_ADV = "000055e4-0000-1000-8000-00805f9b34fb";

class Connection : public RigServiceTest {
 protected:
  // A rig connected by hand once, so auto-connect knows it.
  void knownRig(const char* type = "switch2") {
    prefs.values["switch2_device_id"] = DEV;
    // A null type leaves the model unset, as if just the device id had been stored.
    if (type) prefs.values["switch2_device_type"] = type;
  }
  std::size_t connects() const { return bridge.count(ble::CMD_CONNECT); }
};

TEST_F(Connection, ManualConnectOpensTheLinkInOrderAndRemembersTheRig) {
  bridge.readValue = Bytes(QA_FIRMWARE.begin(), QA_FIRMWARE.end());
  // The surrounding spaces are deliberate: the link name and the stored name are both expected
  // without them.
  ASSERT_TRUE(connectManually(DeviceType::SwitchGo, "  Go Rig "));
  // Order matters here: the scan stops before the connect, and notifications are on before the
  // firmware read and the first write, which sets the rig's time.
  std::vector<std::string> order;
  for (const auto& c : bridge.calls) order.push_back(c.name);
  EXPECT_EQ(order,
            (std::vector<std::string>{"ble_init", "ble_scan_start", "ble_scan_stop", "ble_connect",
                                      "ble_start_notifications", "ble_read", "ble_write"}));
  EXPECT_EQ(bridge.callsOf("ble_scan_start")[0].args["services"], Json::array({SWITCHGO_ADV}));
  // A manual connect may take 10 s, while an automatic attempt is given 5 s.
  EXPECT_EQ(bridge.callsOf("ble_connect")[0].args["timeoutMs"], 10000);
  EXPECT_EQ(bridge.callsOf("ble_start_notifications")[0].args["characteristic"],
            gattLayout(DeviceType::SwitchGo).notifyCharacteristic);
  EXPECT_EQ(bridge.writtenFrames()[0], timeFrame(clock.localTime()));
  EXPECT_TRUE(state().connected);
  EXPECT_EQ(state().deviceType, DeviceType::SwitchGo);
  EXPECT_EQ(state().linkName, "Go Rig");
  EXPECT_EQ(state().linkFirmware, QA_FIRMWARE);
  EXPECT_EQ(state().connectionId, 1);
  EXPECT_FALSE(state().postConnectSyncing);
  EXPECT_EQ(prefs.values["switch2_device_id"], DEV);
  EXPECT_EQ(prefs.values["switch2_device_type"], "switchgo");
  // The name is stored under a key that includes the model, so the two models keep separate names.
  EXPECT_EQ(prefs.values["switch2_device_name_switchgo"], "Go Rig");
  EXPECT_EQ(svc().getDeviceName(), "Go Rig");
}

TEST_F(Connection, NotificationsOfTheLinkReachTheDispatcher) {
  ASSERT_TRUE(connectManually());
  report(A9{.profile = 3, .battery = 64});
  EXPECT_EQ(state().profile, 3);
  EXPECT_EQ(state().battery, 64);
  EXPECT_EQ(state().a9ReceivedCount, 1);
}

TEST_F(Connection, CancelledChooserFailsAndRestartsAutoConnect) {
  knownRig();
  svc().setAutoConnectEnabled(true);
  // Lets the auto-connect loop start its own scan first, so that the chooser has a running scan to
  // take over.
  clock.runDue();
  ASSERT_TRUE(bridge.scanning);
  Task<bool> t = begin(svc().connect(DeviceType::Switch2));
  clock.runDue();
  ASSERT_TRUE(chooser.isOpen());
  EXPECT_EQ(bridge.callsOf("ble_scan_start").back().args["services"], Json::array({SWITCH2_ADV}))
      << "the watch loop's scan gave way to the chooser's";
  chooser.cancel();
  clock.runDue();
  ASSERT_TRUE(t.done());
  EXPECT_FALSE(t.result());
  EXPECT_FALSE(state().connected);
  EXPECT_TRUE(log.contains("[BLE] connect failed: User cancelled device chooser"));
  EXPECT_TRUE(bridge.scanning) << "auto-connect watches again";
  // Both models in the filter show that this is the loop's scan again and not a leftover of the
  // chooser's.
  EXPECT_EQ(bridge.callsOf("ble_scan_start").back().args["services"],
            Json::array({SWITCH2_ADV, SWITCHGO_ADV}));
}

TEST_F(Connection, FailedLinkOpeningDisconnectsAndYieldsFalse) {
  // The link itself is already up when subscribing fails, so the service has to disconnect it, or
  // the rig would stay connected with nobody using it.
  bridge.failNext(ble::CMD_START_NOTIFICATIONS, "Subscribe timed out");
  EXPECT_FALSE(connectManually());
  EXPECT_TRUE(log.contains("[BLE] connect failed: Subscribe timed out"));
  EXPECT_EQ(bridge.count(ble::CMD_DISCONNECT), 1u);
  EXPECT_TRUE(bridge.connected.empty());
  // The id is stored only once the link has opened fully; otherwise auto-connect would go after a
  // rig that never worked.
  EXPECT_EQ(prefs.values.count("switch2_device_id"), 0u);
  EXPECT_FALSE(run(svc().startClean())) << "no device id is left behind";
}

TEST_F(Connection, DropClearsTheLinkAndKeepsTheLastReadings) {
  linkWithSettings(QA_FIRMWARE, A9{.heating = true, .temp = 420, .battery = 70});
  bridge.drop(DEV);
  EXPECT_FALSE(state().connected);
  // Heating is cleared although it was last reported as on, since nothing confirms it any more.
  // Battery and temperature stay as last known values.
  EXPECT_FALSE(state().heating);
  EXPECT_FALSE(state().deviceType);
  EXPECT_FALSE(state().linkFirmware);
  // The id was 1 while linked, so a drop raises it as well as a connect.
  EXPECT_EQ(state().connectionId, 2);
  EXPECT_EQ(state().battery, 70);
  EXPECT_EQ(state().temperature, 420);
  EXPECT_FALSE(run(svc().startClean()));
}

TEST_F(Connection, OpeningALinkResetsTheReceivedCounts) {
  // A failed ASSERT in a lambda leaves only the lambda, not the test. The raw frame is an A3
  // report for profile 1 at 0x01F4, which is 500.
  const auto receiveSome = [&] {
    report(A9{});
    notify({0xA3, 0x05, 0x01, 0x01, 0xF4});
    ASSERT_GT(state().a9ReceivedCount, 0);
    ASSERT_GT(state().a3ReceivedCount, 0);
  };
  knownRig();
  ASSERT_TRUE(connectManually());
  receiveSome();
  bridge.drop(DEV);
  // Manual and automatic connects open the link along different paths, and both have to reset the
  // counts.
  ASSERT_TRUE(connectManually());  // through the chooser
  EXPECT_EQ(state().a9ReceivedCount, 0);
  EXPECT_EQ(state().a3ReceivedCount, 0);

  receiveSome();
  bridge.drop(DEV);
  svc().setAutoConnectEnabled(true);
  ASSERT_TRUE(run(svc().tryAutoConnect()));  // automatic
  EXPECT_EQ(state().a9ReceivedCount, 0);
  EXPECT_EQ(state().a3ReceivedCount, 0);
}

// Timeline after the drop: the scan starts at 15 s, the rig is seen at once, a 2 s settle time
// follows, and the connect goes out at 17 s. One millisecond before each step is checked too, so
// an early start fails as well.
TEST_F(Connection, FirstAutomaticAttemptComesFifteenPlusTwoSecondsAfterADrop) {
  linkWithSettings();
  svc().setAutoConnectEnabled(true);
  const auto droppedAt = clock.nowMs();
  bridge.drop(DEV);
  bridge.calls.clear();
  clock.advanceTo(droppedAt + 14999);
  EXPECT_EQ(bridge.count(ble::CMD_SCAN_START), 0u);
  clock.advanceTo(droppedAt + 15000);
  ASSERT_EQ(bridge.count(ble::CMD_SCAN_START), 1u);
  // The other device has the stronger signal but a different address, so it must not end the scan.
  bridge.advertise("11:11:11:11:11:11", "Other", -40);
  bridge.advertise(DEV, "Switch", -60);
  EXPECT_FALSE(bridge.scanning) << "seeing the rig stops the scan";
  clock.advanceTo(droppedAt + 16999);
  EXPECT_EQ(connects(), 0u);
  clock.advanceTo(droppedAt + 17000);
  ASSERT_EQ(connects(), 1u);
  EXPECT_EQ(bridge.callsOf(ble::CMD_CONNECT)[0].args["timeoutMs"], 5000);
  EXPECT_TRUE(state().connected);
  EXPECT_FALSE(state().linkName);
  // Set after an automatic connect, where a manual one leaves it off, and cleared 7 s later: still
  // on at 6999 ms, off at 7000.
  EXPECT_TRUE(state().postConnectSyncing);
  clock.advance(6999ms);
  EXPECT_TRUE(state().postConnectSyncing);
  clock.advance(1ms);
  EXPECT_FALSE(state().postConnectSyncing);
}

TEST_F(Connection, NoReconnectAfterAUserDisconnectUntilAManualConnect) {
  linkWithSettings();
  svc().setAutoConnectEnabled(true);
  run(svc().disconnect());
  EXPECT_FALSE(state().connected);
  EXPECT_EQ(bridge.count(ble::CMD_STOP_NOTIFICATIONS), 1u);
  EXPECT_EQ(bridge.count(ble::CMD_DISCONNECT), 1u);
  bridge.calls.clear();
  // Neither switching auto-connect off and on nor asking for a background scan lifts the block
  // that a user's disconnect sets. A full minute passes to cover the 15 s wait several times.
  svc().setAutoConnectEnabled(false);
  svc().setAutoConnectEnabled(true);
  svc().startBackgroundScan();
  clock.advance(60s);
  EXPECT_EQ(bridge.count(ble::CMD_SCAN_START), 0u);
  EXPECT_EQ(connects(), 0u);

  // A manual connect lifts the block, so the next drop is followed by the usual scan after 15 s.
  ASSERT_TRUE(connectManually());
  bridge.drop(DEV);
  clock.advance(15s);
  EXPECT_EQ(bridge.count(ble::CMD_SCAN_START), 2u) << "the chooser's scan, then the loop's";
}

TEST_F(Connection, LoopNeverRunsWithoutAStoredRig) {
  svc().setAutoConnectEnabled(true);
  svc().startBackgroundScan();
  clock.advance(60s);
  EXPECT_TRUE(bridge.calls.empty());
}

TEST_F(Connection, WithoutScanningItTriesEverySevenSecondsWithTheStoredModel) {
  knownRig(nullptr);  // no stored type: a Switch 2
  // failWith keeps failing until it is cleared, unlike failNext, which hits one call. Both
  // commands have to go on failing for the loop to show its steady rhythm.
  bridge.failWith(ble::CMD_SCAN_START, "scanning not supported");
  bridge.failWith(ble::CMD_CONNECT, "Device " + DEV + " not found");
  const auto t0 = clock.nowMs();
  svc().setAutoConnectEnabled(true);
  clock.advance(20s);
  std::vector<std::int64_t> at;
  for (const auto& c : bridge.callsOf(ble::CMD_CONNECT)) at.push_back(c.atMs - t0);
  // 2 s settle plus 4 s retry after the failed scan start, then 1 s restart, 4 s, 2 s.
  EXPECT_EQ(at, (std::vector<std::int64_t>{6000, 13000, 20000}));
  EXPECT_EQ(bridge.count(ble::CMD_SCAN_START), 1u) << "a failed scan start is not retried";
  // Passing nullopt clears the failure. The last attempt was at 20 s, so the next one is due at 27
  // s, exactly at the end of this advance.
  bridge.failWith(ble::CMD_CONNECT, std::nullopt);
  clock.advance(7s);
  EXPECT_TRUE(state().connected);
  EXPECT_EQ(state().deviceType, DeviceType::Switch2);
  EXPECT_EQ(bridge.callsOf(ble::CMD_START_NOTIFICATIONS).back().args["service"],
            gattLayout(DeviceType::Switch2).frameService);
}

TEST_F(Connection, AutomaticConnectUsesTheStoredModelAndTheCachedName) {
  knownRig("switchgo");
  prefs.values["switch2_device_name_switchgo"] = "My Go";
  // The attempt goes as far as connecting before it finds auto-connect switched off, so it has to
  // close the link it has just made.
  EXPECT_FALSE(run(svc().tryAutoConnect())) << "auto-connect is off";
  EXPECT_TRUE(bridge.connected.empty()) << "the link it got is closed again";
  svc().setAutoConnectEnabled(true);
  ASSERT_TRUE(run(svc().tryAutoConnect()));
  EXPECT_EQ(state().deviceType, DeviceType::SwitchGo);
  EXPECT_EQ(bridge.callsOf(ble::CMD_START_NOTIFICATIONS).back().args["service"],
            gattLayout(DeviceType::SwitchGo).frameService);
  EXPECT_EQ(svc().getDeviceName(), "My Go");
  EXPECT_FALSE(run(svc().tryAutoConnect())) << "already connected";
}

TEST_F(Connection, AutomaticLinkThatFailsToOpenIsClosedAgain) {
  knownRig();
  svc().setAutoConnectEnabled(true);
  // Same failure as in the manual case, but on the automatic path, which must also leave the
  // syncing flag off.
  bridge.failNext(ble::CMD_START_NOTIFICATIONS, "Subscribe timed out");
  EXPECT_FALSE(run(svc().tryAutoConnect()));
  EXPECT_FALSE(state().connected);
  EXPECT_FALSE(state().postConnectSyncing);
  EXPECT_TRUE(bridge.connected.empty());
  EXPECT_FALSE(run(svc().startClean()));
}

// A manual connect to the same rig finishing while an automatic attempt is still connecting
// must not be closed by that attempt when it gives up.
TEST_F(Connection, GivingUpAutomaticAttemptLeavesAManualLinkToTheSameRigOpen) {
  knownRig();
  svc().setAutoConnectEnabled(true);
  // The delay keeps both connects in flight at once. The automatic one starts first and the manual
  // one joins through the chooser, so both end up waiting on the same device.
  bridge.delay(ble::CMD_CONNECT, 1s);
  Task<bool> automatic = begin(svc().tryAutoConnect());
  Task<bool> manual = begin(svc().connect(DeviceType::Switch2));
  clock.runDue();
  bridge.advertise(DEV, "Switch 2", -50);
  chooser.choose(DEV);
  clock.advance(1s);
  ASSERT_TRUE(automatic.done() && manual.done());
  EXPECT_FALSE(automatic.result());
  EXPECT_TRUE(manual.result());
  // No disconnect at all may be sent: it is addressed to the device and would cut the manual link
  // as well.
  EXPECT_EQ(bridge.count(ble::CMD_DISCONNECT), 0u);
  EXPECT_TRUE(state().connected);
  EXPECT_EQ(bridge.connected.count(DEV), 1u);
}

TEST_F(Connection, FirmwareReadIsRetriedOnceAfterTwoSeconds) {
  // Fails the first read only, so the retry 2 s later can succeed and fill in linkFirmware.
  bridge.failNext(ble::CMD_READ, "Read timed out");
  bridge.readValue = Bytes(OLD_FIRMWARE.begin(), OLD_FIRMWARE.end());
  ASSERT_TRUE(connectManually());
  const auto linkedAt = clock.nowMs();
  EXPECT_FALSE(state().linkFirmware);
  clock.advance(1999ms);
  EXPECT_EQ(bridge.count(ble::CMD_READ), 1u);
  clock.advance(1ms);
  EXPECT_EQ(bridge.callsOf(ble::CMD_READ).back().atMs, linkedAt + 2000);
  EXPECT_EQ(state().linkFirmware, OLD_FIRMWARE);
}

TEST_F(Connection, FirmwareReadFailingTwiceIsLogged) {
  bridge.failWith(ble::CMD_READ, "Read timed out");
  ASSERT_TRUE(connectManually());
  clock.advance(5s);
  // Five seconds leave room for a third read if there were one; the service gives up after the
  // second and logs the error.
  EXPECT_EQ(bridge.count(ble::CMD_READ), 2u);
  EXPECT_FALSE(state().linkFirmware);
  EXPECT_TRUE(log.contains("[BLE] could not read firmware version: Read timed out"));
}

// The first link's read fails and its retry would be due at 2 s, but that link drops. The second
// link's own read takes 3 s, so at 2 s the count is two reads, one per link, and at 3 s its result
// is stored.
TEST_F(Connection, FirmwareResultOfAnEarlierLinkIsDropped) {
  bridge.failNext(ble::CMD_READ, "Read timed out");
  ASSERT_TRUE(connectManually());
  bridge.drop(DEV);
  bridge.delay(ble::CMD_READ, 3s);
  bridge.readValue = Bytes(QA_FIRMWARE.begin(), QA_FIRMWARE.end());
  ASSERT_TRUE(connectManually());
  clock.advance(2s);
  EXPECT_EQ(bridge.count(ble::CMD_READ), 2u) << "the old link's retry is not made";
  clock.advance(1s);
  EXPECT_EQ(state().linkFirmware, QA_FIRMWARE);
  EXPECT_FALSE(log.contains("[BLE] could not read firmware version: Read timed out"));
}

// The link is gone before its read returns, so the late answer must not be stored as the firmware
// of a link that no longer exists.
TEST_F(Connection, SlowFirmwareReadOfADroppedLinkChangesNothing) {
  bridge.delay(ble::CMD_READ, 1s);
  bridge.readValue = Bytes(QA_FIRMWARE.begin(), QA_FIRMWARE.end());
  ASSERT_TRUE(connectManually());
  bridge.drop(DEV);
  clock.advance(1s);
  EXPECT_FALSE(state().linkFirmware);
}

TEST_F(Connection, DeviceNameIsWrittenInTwoFramesAndCachedAfterTheSecond) {
  linkWithSettings();
  // Longer than the 29 characters that are cached, so the stored name is cut to the 26 letters and
  // 123.
  const std::string name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789";  // 35 characters
  const auto t0 = clock.nowMs();
  ASSERT_TRUE(run(svc().setDeviceName(name)));
  auto [d1, d2] = nameFrames(name);
  EXPECT_EQ(bridge.writtenFrames(), (std::vector<Bytes>{d1, d2}));
  // The second frame follows the first by 100 ms.
  EXPECT_EQ(writeTimes(), (std::vector<std::int64_t>{t0, t0 + 100}));
  EXPECT_EQ(prefs.values["switch2_device_name_switch2"], name.substr(0, 29));

  bridge.calls.clear();
  // The first of the two writes fails, so the second is not sent and the cached name stays the one
  // last written in full.
  bridge.failNext(ble::CMD_WRITE, "Write timed out");
  EXPECT_FALSE(run(svc().setDeviceName("Other")));
  EXPECT_EQ(bridge.count(ble::CMD_WRITE), 1u) << "no D2 after a failed D1";
  EXPECT_EQ(prefs.values["switch2_device_name_switch2"], name.substr(0, 29));
}

// The fixture starts with nothing stored and no link, so serial and name are empty rather than
// made up.
TEST_F(Connection, SupportIsAlwaysAvailableAndNoDevicesAreKnown) {
  EXPECT_TRUE(svc().isSupported());
  EXPECT_TRUE(svc().hasPermissionsBackend());
  EXPECT_FALSE(svc().getDeviceSerial());
  EXPECT_FALSE(svc().getDeviceName());
}

}  // namespace
}  // namespace trovik::rig::testing
