/*
 * Runs the bridge's commands against simulated rigs in real time, so the checks use time ranges
 * where the fake-backend tests use exact milliseconds. A test starts its rigs from short text
 * descriptions, invokes commands as the page would, and steers the rigs with control lines such as
 * "drop" or "report". Results are judged by the command's answer, the recorded events and, for
 * writes, the rig's own log line. To show that something does not happen, a test waits with a
 * condition that is never true and then counts events. Events pile up during a test, so they are
 * cleared where only later ones matter.
 */
#include <QElapsedTimer>

#include "tests/host_ble_bluez/bridge_fixture.h"
#include "tools/rig-sim/hex.h"

namespace trovik::testing {
namespace {

const char* const DEVICE_INFO = "0000180a-0000-1000-8000-00805f9b34fb";
const char* const FIRMWARE_CHAR = "00002a28-0000-1000-8000-00805f9b34fb";

// Builds the number array that the commands take as a value: the byte B1 becomes 177.
Json bytesOf(const std::string& hex) {
  Json out = Json::array();
  const rig::Bytes bytes = rigsim::parseHex(hex).value();
  for (auto b : bytes) out.push_back(b);
  return out;
}

// Makes a predicate that owns copies of both texts, so temporaries may be passed in. The id is
// compared exactly, upper and lower case included, which the test with the lower-case id relies
// on.
auto named(const std::string& name, const std::string& id) {
  return
      [name, id](const RecordedEvent& e) { return e.name == name && e.payload["deviceId"] == id; };
}

auto notifyStarting(std::uint8_t opcode) {
  return [opcode](const RecordedEvent& e) {
    // The checks run in this order so that the first byte is read only from a notification that
    // has one.
    return e.name == "ble:notify" && !e.payload["value"].empty() && e.payload["value"][0] == opcode;
  };
}

// ---- scanning ----

struct ScanCase {
  // Becomes the test's name, so only letters, digits and underscores are allowed.
  const char* label;
  Json services;
  std::vector<std::string> reported;
  // Rigs that are running and advertising but must not be reported.
  std::vector<std::string> hidden;
};

class ScanFilter : public BridgeTest, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(ScanFilter, ReportsOnlyDevicesAdvertisingAFilteredService) {
  // Both rigs run in every case, so a hidden one is really there to be filtered out.
  startRigs({QStringLiteral("model=switch2,address=C0:FF:EE:00:00:01"),
             QStringLiteral("model=switchgo,address=C0:FF:EE:00:00:02,rssi=-80")});
  ASSERT_TRUE(invoke("ble_scan_start", {{"services", GetParam().services}}).ok());
  // Each rig advertises every 500 ms: two reports of every expected rig leave time for the
  // hidden one to have shown up if the filter let it through.
  for (const std::string& id : GetParam().reported)
    ASSERT_TRUE(runUntil([&] { return countEvents(named("ble:scan", id)) >= 2; }, 3000)) << id;
  for (const std::string& id : GetParam().hidden)
    EXPECT_EQ(countEvents(named("ble:scan", id)), 0u) << id;
}

// The third case wraps the UUID in spaces and braces and writes it in upper case: the filter has
// to accept the same forms as the UUID parser.
INSTANTIATE_TEST_SUITE_P(
    Bridge, ScanFilter,
    ::testing::Values(
        ScanCase{"unfiltered", Json::array(), {"C0:FF:EE:00:00:01", "C0:FF:EE:00:00:02"}, {}},
        ScanCase{"switch2",
                 Json::array({"0000fee7-0000-1000-8000-00805f9b34fb"}),
                 {"C0:FF:EE:00:00:01"},
                 {"C0:FF:EE:00:00:02"}},
        ScanCase{"switchgo_any_form",
                 Json::array({" {000055E4-0000-1000-8000-00805F9B34FB} "}),
                 {"C0:FF:EE:00:00:02"},
                 {"C0:FF:EE:00:00:01"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(BridgeTest, ScanEventCarriesNameSignalAndServices) {
  startRigs({QStringLiteral("model=switchgo,address=C0:FF:EE:00:00:02,name=Go Rig,rssi=-70")});
  ASSERT_TRUE(invoke("ble_scan_start", {{"services", Json::array()}}).ok());
  ASSERT_TRUE(waitForEvent(named("ble:scan", SWITCHGO), 3000));
  const Json p = eventsNamed("ble:scan").front().payload;
  SCOPED_TRACE(p.dump());
  EXPECT_EQ(p["name"], "Go Rig");
  // Checked separately because get<int> would also convert a fraction without complaint.
  EXPECT_TRUE(p["rssi"].is_number_integer());
  // A difference of 1 from the configured signal strength is accepted.
  EXPECT_NEAR(p["rssi"].get<int>(), -70, 1);
  EXPECT_EQ(p["uuids"], Json::array({"000055e4-0000-1000-8000-00805f9b34fb"}));
}

TEST_F(BridgeTest, BadUuidFailsAndLeavesTheRunningScanUntouched) {
  startRigs({QStringLiteral("model=switch2,address=C0:FF:EE:00:00:01"),
             QStringLiteral("model=switchgo,address=C0:FF:EE:00:00:02")});
  ASSERT_TRUE(
      invoke("ble_scan_start", {{"services", {"0000fee7-0000-1000-8000-00805f9b34fb"}}}).ok());
  // The first UUID is valid and the second is not. The whole list must be refused, without taking
  // over the part that could be read.
  auto bad = invoke("ble_scan_start",
                    {{"services", {"0000fee7-0000-1000-8000-00805f9b34fb", "not-a-uuid"}}});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().rfind("bad uuid not-a-uuid: ", 0), 0u) << bad.error();
  // From here on only events after the refused command count. New reports of the first rig show
  // that the scan still runs, and none of the second that the old filter still applies.
  events.clear();
  ASSERT_TRUE(runUntil([&] { return countEvents(named("ble:scan", SWITCH2)) >= 2; }, 3000));
  EXPECT_EQ(countEvents(named("ble:scan", SWITCHGO)), 0u);
}

TEST_F(BridgeTest, ScanStopEndsScanEvents) {
  startRigs();
  ASSERT_TRUE(invoke("ble_scan_start", {{"services", Json::array()}}).ok());
  ASSERT_TRUE(waitForEvent(named("ble:scan", SWITCH2), 3000));
  ASSERT_TRUE(invoke("ble_scan_stop", Json::object()).ok());
  // Reports that came in before the stop took effect are not held against it.
  events.clear();
  // The rig advertises every 500 ms; a 1.2 s window would show at least two reports.
  runUntil([] { return false; }, 1200);
  EXPECT_EQ(countEvents(named("ble:scan", SWITCH2)), 0u);
  // Stopping with no scan running is not an error.
  EXPECT_TRUE(invoke("ble_scan_stop", Json::object()).ok());
}

// ---- connecting ----

TEST_F(BridgeTest, ConnectWithZeroTimeoutStillSearchesOneSecond) {
  // The rig's first advertisement comes 600 ms into the search.
  startRigs({QStringLiteral("address=C0:FF:EE:00:00:01,appear=600")});
  QElapsedTimer t;
  t.start();
  auto r = invoke("ble_connect", {{"deviceId", SWITCH2}, {"timeoutMs", 0}});
  EXPECT_TRUE(r.ok()) << r.error();
  // A shorter time would mean the connect succeeded before the rig had advertised at all.
  EXPECT_GE(t.elapsed(), 600);
  EXPECT_TRUE(eventsNamed("ble:scan").empty()) << "the bridge's own search scan is not the page's";
}

TEST_F(BridgeTest, ConnectToAnAbsentRigFailsAfterOneSecondOfSearch) {
  // The rig is configured but switched off, so the search never sees it.
  startRigs({QStringLiteral("address=C0:FF:EE:00:00:01,on=off")});
  QElapsedTimer t;
  t.start();
  auto r = invoke("ble_connect", {{"deviceId", "C0:FF:EE:00:00:01"}, {"timeoutMs", 500}});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Device C0:FF:EE:00:00:01 not found");
  // The 500 ms are raised to one second. The upper bound leaves room for real-time delays but
  // would catch a search twice as long.
  EXPECT_GE(t.elapsed(), 1000);
  EXPECT_LT(t.elapsed(), 2000);
}

TEST_F(BridgeTest, ConnectToARigThatStoppedAnsweringTimesOutAndLeavesNoLink) {
  startRigs();
  // The scan makes the rig known before it is switched off. The connect therefore gets past the
  // search and fails in the connect step, with "Connection timed out" and not "not found".
  ASSERT_TRUE(invoke("ble_scan_start", {{"services", Json::array()}}).ok());
  ASSERT_TRUE(waitForEvent(named("ble:scan", SWITCH2), 3000));
  ASSERT_TRUE(sim->send(std::string("off ") + SWITCH2));
  QElapsedTimer t;
  t.start();
  auto r = invoke("ble_connect", {{"deviceId", SWITCH2}, {"timeoutMs", 1000}});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Connection timed out");
  EXPECT_GE(t.elapsed(), 1000);
  EXPECT_LT(t.elapsed(), 2500);
  // A write is the probe for a leftover entry: it may only say that there is no connection.
  auto w = invoke("ble_write", {{"deviceId", SWITCH2},
                                {"service", FRAME_SERVICE},
                                {"characteristic", WRITE_CHAR},
                                {"value", bytesOf(TIME_FRAME)}});
  EXPECT_EQ(w.ok() ? "" : w.error(), "Not connected");
}

TEST_F(BridgeTest, SecondConnectToOneIdSucceedsAtOnceWithoutASecondLink) {
  startRigs();
  ASSERT_TRUE(connectAndSubscribe(SWITCH2).ok());
  QElapsedTimer t;
  t.start();
  EXPECT_TRUE(invoke("ble_connect", {{"deviceId", SWITCH2}, {"timeoutMs", 5000}}).ok());
  // Far below the 5000 ms allowed, so the answer cannot have come from a new search or a time
  // limit.
  EXPECT_LT(t.elapsed(), 100);
  // One link, one notification stream: each report arrives once.
  events.clear();
  ASSERT_TRUE(sim->send(std::string("report ") + SWITCH2 + " EE 03 EE"));
  ASSERT_TRUE(waitForEvent(notifyStarting(0xEE), 2000));
  // Leaves time for a second copy of the report, which a doubled stream would deliver right after
  // the first.
  runUntil([] { return false; }, 100);
  EXPECT_EQ(countEvents(notifyStarting(0xEE)), 1u);
}

TEST_F(BridgeTest, LowerCaseIdFindsTheRigAndEventsCarryTheGivenId) {
  startRigs();
  const std::string lower = "c0:ff:ee:00:00:01";
  ASSERT_TRUE(connectAndSubscribe(lower).ok());
  ASSERT_TRUE(invoke("ble_write", {{"deviceId", lower},
                                   {"service", FRAME_SERVICE},
                                   {"characteristic", WRITE_CHAR},
                                   {"value", bytesOf(TIME_FRAME)}})
                  .ok());
  // The notification must carry the lower-case id, though the rig's own address is in upper case.
  ASSERT_TRUE(waitForEvent(named("ble:notify", lower), 2000));
  EXPECT_FALSE(invoke("ble_write", {{"deviceId", SWITCH2},
                                    {"service", FRAME_SERVICE},
                                    {"characteristic", WRITE_CHAR},
                                    {"value", bytesOf(TIME_FRAME)}})
                   .ok())
      << "the table is keyed by the exact text given";
  // The simulator is addressed by the rig's own spelling; the bridge has to translate the loss
  // back to the id the page gave.
  ASSERT_TRUE(sim->send(std::string("drop ") + SWITCH2));
  ASSERT_TRUE(waitForEvent(named("ble:disconnected", lower), 2000));
  EXPECT_EQ(eventsNamed("ble:disconnected").size(), 1u);
}

// ---- writes, reads, notifications ----

struct WriteModeCase {
  // Used both as the rig's write setting and as the test's name.
  const char* flags;
};
class WriteMode : public BridgeTest, public ::testing::WithParamInterface<WriteModeCase> {};

TEST_P(WriteMode, RigReceivesTheFrameWhateverWriteModesItOffers) {
  // A rig without the "write" flag refuses write requests; one without
  // "write-without-response" drops write commands silently. Either wrong choice loses the frame.
  startRigs({QString::fromLatin1("address=C0:FF:EE:00:00:01,write=%1")
                 .arg(QLatin1String(GetParam().flags))});
  ASSERT_TRUE(invoke("ble_connect", {{"deviceId", SWITCH2}, {"timeoutMs", 5000}}).ok());
  auto r = invoke("ble_write", {{"deviceId", SWITCH2},
                                {"service", FRAME_SERVICE},
                                {"characteristic", WRITE_CHAR},
                                {"value", bytesOf(TIME_FRAME)}});
  ASSERT_TRUE(r.ok()) << r.error();
  // Success alone proves little, since a write command gets no reply. The rig's own rx line shows
  // that the frame arrived.
  EXPECT_TRUE(sim->waitForLine(std::string("rx ") + SWITCH2 + " " + TIME_FRAME, 2000));
}

INSTANTIATE_TEST_SUITE_P(Bridge, WriteMode,
                         ::testing::Values(WriteModeCase{"both"}, WriteModeCase{"request"},
                                           WriteModeCase{"command"}),
                         [](const auto& info) { return std::string(info.param.flags); });

TEST_F(BridgeTest, ReadsTheFirmwareTextWithoutANotification) {
  startRigs({QStringLiteral("address=C0:FF:EE:00:00:01,firmware=SW2-261202-7")});
  // Subscribes first, so that a notification caused by the read would be seen.
  ASSERT_TRUE(connectAndSubscribe(SWITCH2).ok());
  auto r = invoke("ble_read", characteristicArgs(SWITCH2, DEVICE_INFO, FIRMWARE_CHAR));
  ASSERT_TRUE(r.ok()) << r.error();
  std::string text;
  // The read returns an array of byte numbers, which are joined into text here.
  for (const Json& b : *r) text += static_cast<char>(b.get<int>());
  EXPECT_EQ(text, "SW2-261202-7");
  runUntil([] { return false; }, 100);
  EXPECT_TRUE(eventsNamed("ble:notify").empty());
}

TEST_F(BridgeTest, FailedWriteReportsTheStacksText) {
  startRigs();
  ASSERT_TRUE(invoke("ble_connect", {{"deviceId", SWITCH2}, {"timeoutMs", 5000}}).ok());
  // Switched on only after connecting, so that the write is what fails.
  ASSERT_TRUE(sim->send(std::string("fail-writes ") + SWITCH2 + " on"));
  auto r = invoke("ble_write", {{"deviceId", SWITCH2},
                                {"service", FRAME_SERVICE},
                                {"characteristic", WRITE_CHAR},
                                {"value", bytesOf(TIME_FRAME)}});
  ASSERT_FALSE(r.ok());
  // The stack's message must come through whole, with nothing added by the bridge.
  EXPECT_EQ(r.error(), "Operation failed with ATT error: 0x0e");
}

struct LookupCase {
  const char* label;
  const char* deviceId;
  const char* service;
  const char* characteristic;
  const char* error;  // the whole text, or its beginning when it ends with ": "
};
class LookupError : public BridgeTest, public ::testing::WithParamInterface<LookupCase> {};

// All four commands run on one link, so an error from one must not disturb the next. The cases
// cover an id that was never connected, an unreadable UUID in either place, and a characteristic
// looked up in the wrong service.
TEST_P(LookupError, EveryCharacteristicCommandFailsTheSameWay) {
  startRigs();
  ASSERT_TRUE(invoke("ble_connect", {{"deviceId", SWITCH2}, {"timeoutMs", 5000}}).ok());
  const LookupCase& c = GetParam();
  for (const char* command :
       {"ble_write", "ble_read", "ble_start_notifications", "ble_stop_notifications"}) {
    Json args = characteristicArgs(c.deviceId, c.service, c.characteristic);
    // Only the write needs a value; without one it could fail for that reason and not for the
    // lookup.
    if (std::string(command) == "ble_write") args["value"] = bytesOf(TIME_FRAME);
    auto r = invoke(command, args);
    ASSERT_FALSE(r.ok()) << command;
    const std::string expected = c.error;
    // After "bad uuid zz: " comes the parser's own reason, so only the beginning is compared. The
    // size check keeps the subtraction from wrapping round on a short text.
    if (expected.size() > 2 && expected.substr(expected.size() - 2) == ": ")
      EXPECT_EQ(r.error().rfind(expected, 0), 0u) << command << ": " << r.error();
    else
      EXPECT_EQ(r.error(), expected) << command;
  }
}

// The last case passes the service in upper case, while the expected message quotes it in lower
// case: errors show the normalised UUID.
INSTANTIATE_TEST_SUITE_P(
    Bridge, LookupError,
    ::testing::Values(
        LookupCase{"unknown_id", "C0:FF:EE:00:00:09", "0000fee7-0000-1000-8000-00805f9b34fb",
                   "0000fec2-0000-1000-8000-00805f9b34fb", "Not connected"},
        LookupCase{"bad_service", "C0:FF:EE:00:00:01", "fee7x",
                   "0000fec2-0000-1000-8000-00805f9b34fb", "bad uuid fee7x: "},
        LookupCase{"bad_characteristic", "C0:FF:EE:00:00:01",
                   "0000fee7-0000-1000-8000-00805f9b34fb", "zz", "bad uuid zz: "},
        LookupCase{"wrong_service", "C0:FF:EE:00:00:01", "0000180A-0000-1000-8000-00805F9B34FB",
                   "0000fec2-0000-1000-8000-00805f9b34fb",
                   "Characteristic 0000fec2-0000-1000-8000-00805f9b34fb not found in service "
                   "0000180a-0000-1000-8000-00805f9b34fb"}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- links that end ----

struct DropCase {
  // The control word sent to the simulator, also used as the test's name.
  const char* control;
};
class LinkLoss : public BridgeTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(LinkLoss, ProducesExactlyOneDisconnectedEvent) {
  startRigs();
  ASSERT_TRUE(connectAndSubscribe(SWITCH2).ok());
  ASSERT_TRUE(sim->send(std::string(GetParam().control) + " " + SWITCH2));
  ASSERT_TRUE(waitForEvent(named("ble:disconnected", SWITCH2), 2000));
  // Once the page has the event, the entry must be gone, so the write is refused at once.
  auto w = invoke("ble_write", {{"deviceId", SWITCH2},
                                {"service", FRAME_SERVICE},
                                {"characteristic", WRITE_CHAR},
                                {"value", bytesOf(TIME_FRAME)}});
  EXPECT_EQ(w.ok() ? "" : w.error(), "Not connected");
  // A disconnect after the loss still succeeds but must not announce it again. The wait below
  // gives a second event time to show up.
  EXPECT_TRUE(invoke("ble_disconnect", {{"deviceId", SWITCH2}}).ok());
  runUntil([] { return false; }, 200);
  EXPECT_EQ(eventsNamed("ble:disconnected").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Bridge, LinkLoss, ::testing::Values(DropCase{"drop"}, DropCase{"off"}),
                         [](const auto& info) { return std::string(info.param.control); });

TEST_F(BridgeTest, DisconnectAnnouncesOnceAndNeverFails) {
  startRigs();
  ASSERT_TRUE(connectAndSubscribe(SWITCH2).ok());
  // Three cases that must all succeed: a live link, one that is already closed, and an id that was
  // never connected. Only the first produces an event.
  EXPECT_TRUE(invoke("ble_disconnect", {{"deviceId", SWITCH2}}).ok());
  EXPECT_TRUE(invoke("ble_disconnect", {{"deviceId", SWITCH2}}).ok());
  EXPECT_TRUE(invoke("ble_disconnect", {{"deviceId", "C0:FF:EE:00:00:09"}}).ok());
  runUntil([] { return false; }, 200);
  EXPECT_EQ(eventsNamed("ble:disconnected").size(), 1u);
  // The rig can be reached again afterwards.
  EXPECT_TRUE(connectAndSubscribe(SWITCH2).ok());
}

TEST_F(BridgeTest, InitWithoutAnAdapterFailsEveryTime) {
  startRigs({}, {QStringLiteral("--no-adapter")});
  // The second attempt must give the same clear error as the first.
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto r = invoke("ble_init", Json::object());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "No Bluetooth adapter found");
  }
  // Connecting needs the adapter too. It must name the missing adapter and not claim that the
  // device was not found.
  auto c = invoke("ble_connect", {{"deviceId", SWITCH2}, {"timeoutMs", 0}});
  EXPECT_EQ(c.ok() ? "" : c.error(), "No Bluetooth adapter found");
}

}  // namespace
}  // namespace trovik::testing
