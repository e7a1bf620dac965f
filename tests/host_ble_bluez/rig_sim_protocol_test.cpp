// rig-sim's protocol behaviour, observed through the bridge exactly as the program sees it.
#include "tests/host_ble_bluez/bridge_fixture.h"
#include "tools/rig-sim/hex.h"

namespace trovik::testing {
namespace {

// Lets tests speak in frames written as hex text: writeFrame sends one through the bridge, and the
// report helpers turn recorded notifications back into the same notation. Each test starts with a
// connected, subscribed rig.
class RigProtocol : public BridgeTest {
 protected:
  void SetUp() override {
    // The address must equal SWITCH2, which the tests connect to. Serial and battery are chosen to
    // be found again in the reports.
    startRigs({QStringLiteral("address=C0:FF:EE:00:00:01,serial=SIM12345,battery=77")});
    ASSERT_TRUE(connectAndSubscribe(SWITCH2).ok());
  }
  void writeFrame(const std::string& hex) {
    Json value = Json::array();
    const rig::Bytes bytes = rigsim::parseHex(hex).value();
    for (auto b : bytes) value.push_back(b);
    auto r = invoke("ble_write", {{"deviceId", SWITCH2},
                                  {"service", FRAME_SERVICE},
                                  {"characteristic", WRITE_CHAR},
                                  {"value", value}});
    // Success means only that the write went through. Frames the rig then ignores pass here as
    // well.
    ASSERT_TRUE(r.ok()) << r.error();
  }
  std::vector<std::string> reports() const {
    std::vector<std::string> out;
    for (const auto& e : eventsNamed("ble:notify")) {
      rig::Bytes b;
      for (const Json& v : e.payload["value"]) b.push_back(v.get<std::uint8_t>());
      out.push_back(rigsim::toHex(b));
    }
    return out;
  }
  // Prefixes are compared as hex text from the very start of a report, so "A2 13" tells one kind
  // of A2 report from another.
  std::vector<std::string> reportsStarting(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& r : reports())
      if (r.rfind(prefix, 0) == 0) out.push_back(r);
    return out;
  }
  // Counts all reports recorded so far, so a test that needs new ones clears events first.
  bool waitForReport(const std::string& prefix, std::size_t count = 1, int limitMs = 2000) {
    return runUntil([&] { return reportsStarting(prefix).size() >= count; }, limitMs);
  }
  // The latest status report, once one newer than `after` reports has arrived.
  rig::Bytes nextStatus() {
    // Counted before waiting, so a status that has already arrived cannot satisfy the wait.
    const std::size_t seen = reportsStarting("A9").size();
    EXPECT_TRUE(waitForReport("A9", seen + 1, 1500));
    return rigsim::parseHex(reportsStarting("A9").back()).value();
  }
};

TEST_F(RigProtocol, TimeFrameBringsTheWholeReportThenStatusEveryHalfSecond) {
  writeFrame(TIME_FRAME);
  // Status reports come every half second, so a third one shows that the stream repeats.
  ASSERT_TRUE(waitForReport("A9", 3, 2500));
  const auto all = reports();
  EXPECT_EQ(reportsStarting("A3").size(), 5u);
  EXPECT_EQ(reportsStarting("A5").size(), 5u);
  EXPECT_EQ(reportsStarting("A7").size(), 5u);
  EXPECT_EQ(reportsStarting("AA 13 05").size(), 1u) << "the Custom profile's curve";
  EXPECT_EQ(reportsStarting("AB 13 05").size(), 1u);
  // The second byte is the length of the whole frame: C3, the length, eight ASCII characters of
  // SIM12345 and the closing C3 make 11, or 0B.
  EXPECT_EQ(reportsStarting("C3"), std::vector<std::string>{"C3 0B 53 49 4D 31 32 33 34 35 C3"});
  EXPECT_EQ(reportsStarting("A2 13").size(), 1u);
  EXPECT_EQ(reportsStarting("A2 0B").size(), 1u);
  EXPECT_EQ(all.front(), "A3 08 01 01 E0 00 F8 A3");
  const rig::Bytes status = rigsim::parseHex(reportsStarting("A9").back()).value();
  EXPECT_EQ(status[16], 77) << "battery";
  EXPECT_EQ(sim->lines().front(), std::string("rx ") + SWITCH2 + " " + TIME_FRAME);
  EXPECT_EQ(sim->lines().at(1), std::string("tx ") + SWITCH2 + " A3 08 01 01 E0 00 F8 A3");
}

TEST_F(RigProtocol, LaterTimeFrameResendsOnlyStatistics) {
  writeFrame(TIME_FRAME);
  ASSERT_TRUE(waitForReport("A2", 2));
  // Drops the first full report, so the checks below see only what the second time frame brought.
  events.clear();
  writeFrame(TIME_FRAME);
  ASSERT_TRUE(waitForReport("A2", 2));
  EXPECT_TRUE(reportsStarting("A3").empty());
  EXPECT_TRUE(reportsStarting("C3").empty());
}

// A setting frame and its report differ only in the first and last byte, B3 becoming A3 and BA
// becoming AA. The payload must come back unchanged.
TEST_F(RigProtocol, SettingFramesAreEchoedByTheirReports) {
  struct Case {
    const char* frame;
    const char* report;
  };
  const Case cases[] = {
      {"B3 08 01 01 E0 00 F8 B3", "A3 08 01 01 E0 00 F8 A3"},
      {"B5 05 02 C1 B5", "A5 05 02 C1 A5"},
      {"B7 06 03 00 1E B7", "A7 06 03 00 1E A7"},
      {"BA 13 01 01 90 00 CC 00 01 C2 00 E8 0F 00 00 00 00 00 BA",
       "AA 13 01 01 90 00 CC 00 01 C2 00 E8 0F 00 00 00 00 00 AA"},
      {"BB 13 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 BB",
       "AB 13 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 AB"},
  };
  for (const Case& c : cases) {
    writeFrame(c.frame);
    EXPECT_TRUE(runUntil(
        [&] {
          const auto r = reports();
          return std::find(r.begin(), r.end(), c.report) != r.end();
        },
        2000))
        << c.frame;
  }
}

TEST_F(RigProtocol, MalformedFramesAreIgnoredAndTheRigGoesOn) {
  // Each is wrong in its own way: a length of 5 on four bytes, a value of 09 where 02 and 04 are
  // accepted, a closing byte that does not match, an unknown frame type, and a lone byte.
  for (const char* bad : {"B3 05 01 B3", "B5 05 09 C1 B5", "B5 05 02 C1 00", "77 03 77", "B9"})
    writeFrame(bad);
  writeFrame("B5 05 04 E1 B5");
  ASSERT_TRUE(waitForReport("A5"));
  // The valid frame was sent last, so its report marks the point by which the others have been
  // dealt with. Comparing the whole list shows that none was answered.
  EXPECT_EQ(reports(), std::vector<std::string>{"A5 05 04 E1 A5"});
}

TEST_F(RigProtocol, ControlFrameRunsASessionWithExtensionsAndStopsIt) {
  writeFrame(TIME_FRAME);
  ASSERT_TRUE(waitForReport("A9"));
  // Profile 2 (520 °F, 45 s), heat on, one extension later.
  writeFrame("B9 14 00 02 00 01 1A 01 0F 0F AA AA 00 64 00 00 00 00 00 B9");
  rig::Bytes s = nextStatus();
  EXPECT_EQ(s[3], 2);
  EXPECT_EQ(s[7], 0xAA) << "heating";
  // The session starts at 45 s, and a little may have run off before the status arrives.
  EXPECT_GE(s[13], 43);
  EXPECT_LE(s[13], 45);
  const int before = s[13];
  // High byte first: 02 08 would be 2 * 256 + 8 = 520.
  const int temp = s[10] << 8 | s[11];
  // The condition never holds, so this simply lets 1.1 s pass while events are still handled.
  runUntil([] { return false; }, 1100);
  s = nextStatus();
  EXPECT_LT(s[13], before) << "the countdown runs down";
  EXPECT_GT(s[10] << 8 | s[11], temp) << "the chamber heats towards the target";
  writeFrame("B9 14 00 02 00 01 1A 01 0F 0F AA AA 01 64 00 00 00 00 00 B9");
  const rig::Bytes extended = nextStatus();
  // Some countdown is lost between the two reports, so the test asks for 8 of the 10 s: from 43 it
  // accepts 51 or more.
  EXPECT_GE(extended[13], s[13] + 8) << "an extension adds 10 s";
  EXPECT_EQ(extended[15], 1);
  // Only the heat byte changes to 00 here, and the extension count returns to 0.
  writeFrame("B9 14 00 02 00 01 1A 01 0F 0F 00 AA 00 64 00 00 00 00 00 B9");
  EXPECT_EQ(nextStatus()[7], 0x00);
}

TEST_F(RigProtocol, ControlLinesChangeTheStatusStream) {
  writeFrame(TIME_FRAME);
  ASSERT_TRUE(waitForReport("A9"));
  ASSERT_TRUE(sim->send(std::string("battery ") + SWITCH2 + " 42"));
  ASSERT_TRUE(sim->send(std::string("charging ") + SWITCH2 + " on"));
  rig::Bytes s = nextStatus();
  EXPECT_EQ(s[16], 42);
  EXPECT_EQ(s[17], 0xAA);
  ASSERT_TRUE(sim->send(std::string("mute ") + SWITCH2));
  // Cleared after the mute was acknowledged. The wait that follows spans two status periods, so a
  // stream that was still running would show.
  events.clear();
  runUntil([] { return false; }, 1100);
  EXPECT_TRUE(reportsStarting("A9").empty());
  ASSERT_TRUE(sim->send(std::string("unmute ") + SWITCH2));
  EXPECT_TRUE(waitForReport("A9", 1, 1500));
  ASSERT_TRUE(sim->send(std::string("report ") + SWITCH2 + " C3 06 41 42 43 C3"));
  EXPECT_TRUE(waitForReport("C3 06 41 42 43 C3"));
}

TEST_F(RigProtocol, NameFramesRenameTheAdvertisedDevice) {
  // The new name is seen through scan events, so a scan must be running before the frames are
  // written.
  ASSERT_TRUE(invoke("ble_scan_start", {{"services", Json::array()}}).ok());
  // "Dab Station Number Twelve": 17 characters in D1, the rest in D2.
  writeFrame("D1 14 44 61 62 20 53 74 61 74 69 6F 6E 20 4E 75 6D 62 65 D1");
  // Length 0F is 15: two leading bytes, the eight characters "r Twelve", four zero bytes of
  // padding and the closing D2. The padding must not show up in the name.
  writeFrame("D2 0F 72 20 54 77 65 6C 76 65 00 00 00 00 D2");
  EXPECT_TRUE(waitForEvent(
      [](const RecordedEvent& e) {
        return e.name == "ble:scan" && e.payload["name"] == "Dab Station Number Twelve";
      },
      2000));
}

}  // namespace
}  // namespace trovik::testing
