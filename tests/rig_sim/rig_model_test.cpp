/*
 * Drives the simulated rig the way a client would: hex frames go into receive, and the returned
 * reports, the status report and the getters show what changed. A frame starts and ends with its
 * opcode and carries its own length in the second byte. Time moves only when a test calls advance,
 * so countdowns are exact to the millisecond. The tests build their own rigs, so no state passes
 * from one to the next.
 */
#include "tools/rig-sim/rig_model.h"

#include <gtest/gtest.h>

#include "tools/rig-sim/hex.h"

namespace trovik::rigsim {
namespace {

rig::Bytes hex(const char* text) {
  return parseHex(text).value();
}

// Compared as text, so a mismatch prints readable hex instead of raw byte values.
std::vector<std::string> hexAll(const std::vector<rig::Bytes>& reports) {
  std::vector<std::string> out;
  for (const auto& r : reports) out.push_back(toHex(r));
  return out;
}

TEST(RigModel, IgnoresMalformedFramesWithoutChangingAnything) {
  RigModel rig{RigConfig{}};
  // The status taken before the bad frames is the reference: a frame that was refused but half
  // applied would show up as a difference at the end.
  const rig::Bytes before = rig.statusReport();
  for (const char* bad :
       {"", "B3", "B3 08 01 01 E0 00 F8", "B3 09 01 01 E0 00 F8 B3",  // short, wrong length byte
        "B3 08 01 01 E0 00 F8 00", "B3 08 00 01 E0 00 F8 B3",         // trailer, profile 0
        "B5 05 06 A1 B5", "B5 05 01 42 B5", "C6 04 12 C6",
        "77 03 77",  // profile 6, mode, flag, opcode
        "B9 14 00 07 00 01 1A 01 0F 0F AA AA 00 64 00 00 00 00 00 B9"}) {
    auto r = rig.receive(hex(bad));
    EXPECT_FALSE(r.ok()) << bad;
  }
  EXPECT_EQ(rig.statusReport(), before);
  EXPECT_FALSE(rig.heating());
}

// A report repeats its frame's payload and length; only the opcode at both ends drops by 0x10, as
// in B3 to A3 or BA to AA. In the first row 01 E0 is 480 °F for profile 2, and 00 1E in the third
// is 30 seconds.
TEST(RigModel, EchoesSettingFramesWithTheirReports) {
  struct Case {
    const char* frame;
    const char* report;
  };
  const Case cases[] = {
      {"B3 08 02 01 E0 00 F8 B3", "A3 08 02 01 E0 00 F8 A3"},
      {"B5 05 02 C1 B5", "A5 05 02 C1 A5"},
      {"B7 06 03 00 1E B7", "A7 06 03 00 1E A7"},
      {"BA 13 01 01 90 00 CC 00 01 C2 00 E8 0F 00 00 00 00 00 BA",
       "AA 13 01 01 90 00 CC 00 01 C2 00 E8 0F 00 00 00 00 00 AA"},
  };
  for (const Case& c : cases) {
    // A new rig for each row, so an earlier setting cannot influence a later report.
    RigModel rig{RigConfig{}};
    auto r = rig.receive(hex(c.frame));
    ASSERT_TRUE(r.ok()) << c.frame << ": " << r.error();
    EXPECT_EQ(hexAll(*r), std::vector<std::string>{c.report}) << c.frame;
  }
}

// A point takes five bytes: °F in two, °C in two, seconds in one. 01 C2 00 E8 0F is thus 450 °F,
// 232 °C, 15 s. The unused slots are zero and must not turn into points at 0 °F.
TEST(RigModel, CurveOfTwoPointsWrittenInTwoHalvesComesBackAsTwoPoints) {
  RigModel rig{RigConfig{}};
  ASSERT_TRUE(rig.receive(hex("BA 13 01 01 90 00 CC 00 01 C2 00 E8 0F 00 00 00 00 00 BA")).ok());
  ASSERT_TRUE(rig.receive(hex("BB 13 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 BB")).ok());
  EXPECT_EQ(rig.profile(1).curve, (rig::Curve{{400, 0}, {450, 15}}));
}

// Setting the config directly must not clamp the curve: 02 58 is 600 °F, 01 3B its 315 °C (568 * 5
// / 9 rounded down) and 05 the seconds. The second half is sent too, though it has no points.
TEST(RigModel, ReportsTheConfiguredCurveOfProfileFiveEvenWhenTooSteep) {
  RigConfig config;
  config.customCurve = {{400, 0}, {600, 5}};  // 40 °F/s, four times the heating rate
  RigModel rig{config};
  auto first = rig.receive(hex("B1 09 07 E9 03 07 0E 05 B1"));
  ASSERT_TRUE(first.ok());
  // After the temperatures, modes and hold times: profile 5's two curve halves.
  EXPECT_EQ(toHex(first->at(15)), "AA 13 05 01 90 00 CC 00 02 58 01 3B 05 00 00 00 00 00 AA");
  EXPECT_EQ(toHex(first->at(16)), "AB 13 05 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 AB");
}

TEST(RigModel, FirstTimeFrameReportsEverythingLaterOnesTheStatistics) {
  RigModel rig{RigConfig{}};
  auto first = rig.receive(hex("B1 09 07 E9 03 07 0E 05 B1"));
  ASSERT_TRUE(first.ok());
  // 5 temperatures, 5 modes, 5 hold times, profile 5's curve (2), serial, 2 statistics, status.
  EXPECT_EQ(first->size(), 21u);
  EXPECT_EQ(toHex(first->at(17)), "C3 0B 53 57 32 41 30 30 30 31 C3");  // "SW2A0001"
  EXPECT_EQ(toHex(first->at(19)), "A2 0B 00 00 1C 5C 00 00 00 00 A2");
  auto later = rig.receive(hex("B1 09 07 E9 03 07 0E 06 B1"));
  EXPECT_EQ(hexAll(*later).size(), 2u);
  EXPECT_EQ(later->at(0)[0], 0xA2);
  // Closing the link makes the next time frame count as a first one again, so the full set of 21
  // reports returns.
  rig.linkClosed();
  EXPECT_EQ(rig.receive(hex("B1 09 07 E9 03 07 0E 07 B1"))->size(), 21u);
}

// The status answer has the heating flag in byte 7 and the countdown in byte 13. Seconds drop only
// when complete: 999 ms leave 30, one more gives 29. The extension count in byte 12 of the frame
// then makes it 39, so 38 s later one second is left, and the next ends the session.
TEST(RigModel, SessionCountsDownFromTheHoldTimeAndEnds) {
  RigModel rig{RigConfig{}};  // profile 1: 480 °F, 30 s
  auto on = rig.receive(hex("B9 14 00 01 00 01 1A 01 0F 0F AA AA 00 64 00 00 00 00 00 B9"));
  ASSERT_TRUE(on.ok());
  EXPECT_EQ(on->at(0)[7], 0xAA);
  EXPECT_EQ(on->at(0)[13], 30);
  rig.advance(999);
  EXPECT_EQ(rig.countdown(), 30);
  rig.advance(1);
  EXPECT_EQ(rig.countdown(), 29);
  EXPECT_GT(rig.chamberTempF(), 72);
  // One extension adds ten seconds.
  ASSERT_TRUE(rig.receive(hex("B9 14 00 01 00 01 1A 01 0F 0F AA AA 01 64 00 00 00 00 00 B9")).ok());
  EXPECT_EQ(rig.countdown(), 39);
  // Read while the session runs; the total is one higher after the end, which shows that a cycle
  // is counted when it finishes, not when it starts.
  const int cycles = rig.totalHeatingCycles();
  rig.advance(38'000);
  EXPECT_TRUE(rig.heating());
  rig.advance(1'000);
  EXPECT_FALSE(rig.heating());
  EXPECT_EQ(rig.totalHeatingCycles(), cycles + 1);
}

TEST(RigModel, OffsetMovesTheTargetAndCelsiusUnitChangesTheReportedTemperature) {
  RigModel rig{RigConfig{}};
  // Profile 1 (480 °F) with offset -10 (0xF6), unit °C.
  ASSERT_TRUE(rig.receive(hex("B9 14 00 01 00 01 1A 01 0F 0C AA AA 00 64 F6 00 00 00 00 B9")).ok());
  // That is 29 s of the 30 s hold time, so the chamber is read before the session ends. The target
  // is 480 - 10 = 470 °F.
  rig.advance(60'000 - 31'000);  // long enough to reach the target, the session still running
  EXPECT_EQ(rig.chamberTempF(), 470);
  const rig::Bytes s = rig.statusReport();
  EXPECT_EQ(s[2], 0xF6);
  EXPECT_EQ(s[12], 12);
  EXPECT_EQ(s[10] << 8 | s[11], 243);  // floor((470 - 32) * 5 / 9)
}

// The name spans two frames padded with zeros: 52 69 67 is "Rig", and the padding must not become
// part of it.
TEST(RigModel, NameFramesRename) {
  RigModel rig{RigConfig{}};
  ASSERT_TRUE(rig.receive(hex("D1 14 52 69 67 00 00 00 00 00 00 00 00 00 00 00 00 00 00 D1")).ok());
  ASSERT_TRUE(rig.receive(hex("D2 0F 00 00 00 00 00 00 00 00 00 00 00 00 D2")).ok());
  EXPECT_EQ(rig.name(), "Rig");
}

// Flag AA starts cleaning and 00 stops it. Cleaning also counts as heating, so both getters are
// checked.
TEST(RigModel, CleaningRunsUntilStopped) {
  RigModel rig{RigConfig{}};
  ASSERT_TRUE(rig.receive(hex("C6 04 AA C6")).ok());
  EXPECT_TRUE(rig.cleaning());
  EXPECT_TRUE(rig.heating());
  ASSERT_TRUE(rig.receive(hex("C6 04 00 C6")).ok());
  EXPECT_FALSE(rig.heating());
}

}  // namespace
}  // namespace trovik::rigsim
