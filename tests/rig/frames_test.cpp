/*
 * Checks the byte frames sent to the device against hand-written hex. Each builder clamps or
 * truncates its settings, and the shared helper then compares the bytes and checks the common
 * frame shape. Numbers wider than a byte go high byte first, and temperatures appear twice, in
 * Fahrenheit and then in Celsius rounded down. Curves and names are too long for one frame, so
 * they are split over a pair.
 */
#include "rig/frames.h"

#include <gtest/gtest.h>

#include "tests/support/hex.h"

namespace trovik::rig {
namespace {

using trovik::testing::hexBytes;
using trovik::testing::toHex;

struct FrameCase {
  const char* what;
  Bytes actual;
  const char* expected;
};

// Compares byte for byte and checks the common shape: length byte, closing opcode.
void expectFrames(const std::vector<FrameCase>& cases) {
  for (const FrameCase& c : cases) {
    // The expected text is parsed and printed again, so both sides have the same format and a
    // mismatch reads as hex.
    EXPECT_EQ(toHex(c.actual), toHex(hexBytes(c.expected))) << c.what;
    // Guards the index accesses below. A failure leaves the helper, so the remaining cases are
    // skipped.
    ASSERT_GE(c.actual.size(), 3u) << c.what;
    // The length byte counts the whole frame, including both opcodes and itself: 09 for the nine
    // bytes of a B1 frame.
    EXPECT_EQ(c.actual[1], c.actual.size()) << c.what;
    EXPECT_EQ(c.actual.back(), c.actual.front()) << c.what;
  }
}

// Out-of-range input is clamped, not refused. A temperature of 700 becomes 650, sent as 02 8A,
// followed by its 343 °C as 01 57. Hold times stay within 0 to 90, so 120 is sent as 5A and -5 as
// 00.
TEST(Frames, ProfileTimeAndCleaningFrames) {
  expectFrames({
      {"B1 example, seconds left out", timeFrame({2025, 3, 7, 14, 5, 59}),
       "B1 09 07 E9 03 07 0E 05 B1"},
      {"B1 at midnight on new year", timeFrame({2026, 1, 1, 0, 0, 0}),
       "B1 09 07 EA 01 01 00 00 B1"},
      {"B3 example", profileTemperatureFrame(1, 480), "B3 08 01 01 E0 00 F8 B3"},
      {"B3 above range", profileTemperatureFrame(1, 700), "B3 08 01 02 8A 01 57 B3"},
      {"B3 below range", profileTemperatureFrame(5, 200), "B3 08 05 00 FA 00 79 B3"},
      {"B3 at both limits", profileTemperatureFrame(2, 650), "B3 08 02 02 8A 01 57 B3"},
      {"B5 example", heatModeFrame(2, HEAT_MODE_DESCENT), "B5 05 02 C1 B5"},
      {"B7 example", holdTimeFrame(3, 30), "B7 06 03 00 1E B7"},
      {"B7 above range", holdTimeFrame(3, 120), "B7 06 03 00 5A B7"},
      {"B7 below range", holdTimeFrame(4, -5), "B7 06 04 00 00 B7"},
      {"C6 start", cleaningFrame(true), "C6 04 AA C6"},
      {"C6 stop", cleaningFrame(false), "C6 04 00 C6"},
  });
}

TEST(Frames, ControlFrame) {
  // Base settings for the cases below, so each expected frame differs from the first only in the
  // bytes its change affects.
  const ControlSettings example{.profile = 2,
                                .lightMode = 26,
                                .autoShutOffMinutes = 15,
                                .celsius = false,
                                .heat = true,
                                .haptics = true,
                                .extensions = 0,
                                .brightness = 100,
                                .tempOffsetF = 0,
                                .quickAdjust = false};
  // Works on a copy, so changes do not pile up from one case to the next.
  const auto with = [&](auto change) {
    ControlSettings s = example;
    change(s);
    return controlFrame(s);
  };
  expectFrames({
      {"example", controlFrame(example),
       "B9 14 00 02 00 01 1A 01 0F 0F AA AA 00 64 00 00 00 00 00 B9"},
      {"off, no haptics, auto-off disabled", with([](auto& s) {
         // Heat and haptics each turn an AA into 00, and zero minutes puts 00 where the 0F for 15
         // stood.
         s.heat = false;
         s.haptics = false;
         s.autoShutOffMinutes = 0;
       }),
       "B9 14 00 02 00 01 1A 01 00 0F 00 00 00 64 00 00 00 00 00 B9"},
      {"°C and offset with quick adjust", with([](auto& s) {
         // With quick adjust on, the unit byte goes from 0F to 0C and the offset of -10 is sent as
         // the signed byte F6.
         s.quickAdjust = true;
         s.celsius = true;
         s.tempOffsetF = -10;
       }),
       "B9 14 00 02 00 01 1A 01 0F 0C AA AA 00 64 F6 00 00 00 00 B9"},
      {"°C and offset ignored without quick adjust", with([](auto& s) {
         // Without quick adjust both settings are dropped, and the frame equals the example.
         s.celsius = true;
         s.tempOffsetF = -10;
       }),
       "B9 14 00 02 00 01 1A 01 0F 0F AA AA 00 64 00 00 00 00 00 B9"},
      {"offset clamped up", with([](auto& s) {
         // The offset is held within -50 and 50: 80 becomes 50, sent as 32, and -80 below becomes
         // -50, sent as CE.
         s.quickAdjust = true;
         s.tempOffsetF = 80;
       }),
       "B9 14 00 02 00 01 1A 01 0F 0F AA AA 00 64 32 00 00 00 00 B9"},
      {"offset clamped down", with([](auto& s) {
         s.quickAdjust = true;
         s.tempOffsetF = -80;
       }),
       "B9 14 00 02 00 01 1A 01 0F 0F AA AA 00 64 CE 00 00 00 00 B9"},
      {"extensions clamped up", with([](auto& s) { s.extensions = 12; }),
       "B9 14 00 02 00 01 1A 01 0F 0F AA AA 09 64 00 00 00 00 00 B9"},
      {"extensions clamped down", with([](auto& s) { s.extensions = -1; }),
       "B9 14 00 02 00 01 1A 01 0F 0F AA AA 00 64 00 00 00 00 00 B9"},
      {"values keep their low byte", with([](auto& s) {
         // Only the low eight bits fit, so 0x1FF is sent as FF with no clamping.
         s.lightMode = 0x1FF;
         s.brightness = 0;
       }),
       "B9 14 00 02 00 01 FF 01 0F 0F AA AA 00 00 00 00 00 00 00 B9"},
  });
}

// A point takes five bytes: two for Fahrenheit, two for Celsius, one for the second. 450 at 15
// gives 01 C2, then 232 as 00 E8, then 0F. Three points fit in BA and three in BB; unused places
// are zero, and BB is built even when it holds no point.
TEST(Frames, CurveFrames) {
  const auto curve = [](int profile, const Curve& points) { return curveFrames(profile, points); };
  const auto example = curve(1, {{400, 0}, {450, 15}});
  // 700 at 120 becomes 650 at 90, and 200 at -1 becomes 250 at 0. The points keep their given
  // order although the seconds are not ascending.
  const auto clamped = curve(3, {{700, 120}, {200, -1}, {480, 45}, {500, 60}});
  // The seventh point has no place in either frame and is left out without an error.
  const auto seven =
      curve(5, {{300, 0}, {310, 10}, {320, 20}, {330, 30}, {340, 40}, {350, 50}, {360, 60}});
  expectFrames({
      {"example BA", example[0], "BA 13 01 01 90 00 CC 00 01 C2 00 E8 0F 00 00 00 00 00 BA"},
      {"example BB", example[1], "BB 13 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 BB"},
      {"clamped BA", clamped[0], "BA 13 03 02 8A 01 57 5A 00 FA 00 79 00 01 E0 00 F8 2D BA"},
      {"fourth point in BB", clamped[1],
       "BB 13 03 01 F4 01 04 3C 00 00 00 00 00 00 00 00 00 00 BB"},
      {"six of seven points, BA", seven[0],
       "BA 13 05 01 2C 00 94 00 01 36 00 9A 0A 01 40 00 A0 14 BA"},
      {"six of seven points, BB", seven[1],
       "BB 13 05 01 4A 00 A5 1E 01 54 00 AB 28 01 5E 00 B0 32 BB"},
      {"no points", curve(2, {})[0], "BA 13 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 BA"},
  });
  EXPECT_EQ(toHex(curvePointBytes({450, 15})), "01 C2 00 E8 0F");
}

// D1 holds 17 characters and D2 the next 12, so a name is cut after 29. Each character gives one
// byte, the low byte of its first UTF-16 code unit: the euro sign U+20AC is sent as AC.
TEST(Frames, NameFrames) {
  const auto d1 = [](std::string_view name) { return nameFrames(name)[0]; };
  const auto d2 = [](std::string_view name) { return nameFrames(name)[1]; };
  const std::string thirty = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcd";
  // The emoji is the 29th character and takes the last place in D2. Its first code unit is D83D,
  // so 3D is sent and the Z after it is cut. Counting UTF-8 bytes or code units would move these
  // limits.
  const std::string astralAt29 = std::string(28, 'a') + "\xF0\x9F\x98\x80" + "Z";
  expectFrames({
      {"30 characters: D1", d1(thirty),
       "D1 14 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 51 D1"},
      {"30 characters: D2 ends at the 29th", d2(thirty),
       "D2 0F 52 53 54 55 56 57 58 59 5A 61 62 63 D2"},
      {"3 characters: D1", d1("Rig"),
       "D1 14 52 69 67 00 00 00 00 00 00 00 00 00 00 00 00 00 00 D1"},
      {"3 characters: D2", d2("Rig"), "D2 0F 00 00 00 00 00 00 00 00 00 00 00 00 D2"},
      {"empty name", d1(""), "D1 14 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 D1"},
      {"non-ASCII: low byte of the code unit", d1("\xC3\xA9\xE2\x82\xAC"),
       "D1 14 E9 AC 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 D1"},
      {"astral: low byte of its first code unit", d1("\xF0\x9F\x98\x80!"),
       "D1 14 3D 21 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 D1"},
      {"astral counts as one character", d2(astralAt29),
       "D2 0F 61 61 61 61 61 61 61 61 61 61 61 3D D2"},
      {"invalid UTF-8 as U+FFFD",
       d1("A\xFF"
          "B"),
       "D1 14 41 FD 42 00 00 00 00 00 00 00 00 00 00 00 00 00 00 D1"},
  });
}

}  // namespace
}  // namespace trovik::rig
