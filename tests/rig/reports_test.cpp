/*
 * Feeds raw notification frames to decodeReport and compares the typed report that comes out, or
 * the lack of one, for every opcode covered here. Most tests are tables of ReportCase rows run
 * through expectReports, with the status rows built by small helpers that alter one base frame and
 * one base result. The firmware date is passed along with the bytes because it changes how a
 * status report is read. Multi-byte numbers have the high byte first, so 01 90 is 400.
 */
#include "rig/reports.h"

#include <gtest/gtest.h>

#include <functional>

#include "rig/frames.h"
#include "tests/support/hex.h"
#include "tests/support/report_printing.h"

namespace trovik::rig {
namespace {

using trovik::testing::hexBytes;

// One row of a decoding table. An empty expected value means the frame has to be rejected, which
// differs from a report with default fields.
struct ReportCase {
  const char* what;
  Bytes bytes;
  std::optional<int> firmwareDate;
  std::optional<Report> expected;
};

// The frame is followed in memory by 0xAA guard bytes, so a decoder that reads past the
// frame's end sees "on" flags and plausible values rather than zeros and fails the case.
void expectReports(const std::vector<ReportCase>& cases) {
  for (const ReportCase& c : cases) {
    Bytes guarded = c.bytes;
    guarded.resize(c.bytes.size() + 8, 0xAA);
    // The span ends at the real frame length, so the eight guard bytes are in memory but outside
    // what the decoder was given.
    const std::span<const std::uint8_t> frame(guarded.data(), c.bytes.size());
    EXPECT_EQ(decodeReport(frame, c.firmwareDate), c.expected) << c.what;
  }
}

// The two dates lie on either side of the step at which quick adjust arrives: with 261201 the
// offset byte is ignored, with 261202 it is read.
constexpr std::optional<int> NO_DATE = std::nullopt;
constexpr std::optional<int> OLD_DATE = 261201;
constexpr std::optional<int> NEW_DATE = 261202;

// A 19-byte status report: offset -10, profile 2, light 26, heating, auto-off 15, Steady,
// 400 in °F, 30 s left, haptics, 3 extensions, 80 %, charging, brightness 100.
const Bytes STATUS = hexBytes("A9 13 F6 02 00 00 1A AA 0F A1 01 90 0F 1E AA 03 50 AA 64");

// What STATUS decodes to. The offset is a parameter because the same bytes give -10 or 0 depending
// on the firmware date.
StatusReport statusRead(int offset) {
  return StatusReport{.tempOffsetF = offset,
                      .profile = 2,
                      .lightMode = 26,
                      .heating = true,
                      .autoShutOffMinutes = 15,
                      .heatMode = HEAT_MODE_STEADY,
                      .temperatureF = 400,
                      .rigUnit = 'F',
                      .countdown = 30,
                      .haptic = true,
                      .extensions = 3,
                      .battery = 80,
                      .charging = true,
                      .brightness = 100};
}

// Resizes before applying the changes, so a changed index has to be below the requested length.
// Byte 1 keeps its 0x13 (19) at any length, which means the short and long cases test the actual
// frame size and not the stated one.
Bytes statusWith(std::initializer_list<std::pair<std::size_t, std::uint8_t>> changes,
                 std::size_t length = 19) {
  Bytes b = STATUS;
  b.resize(length, 0x00);
  for (auto [at, value] : changes) b[at] = value;
  return b;
}

// Starts from the full expected report, so a case names just the fields that differ and still has
// the others compared.
StatusReport statusAs(int offset, const std::function<void(StatusReport&)>& change) {
  StatusReport r = statusRead(offset);
  change(r);
  return r;
}

TEST(Reports, StatusReport) {
  // Bytes 10 and 11 become 0x00CC, which is 204, and unit code 12 replaces the 0x0F of the base
  // frame. As 204 °C is 399.2 °F, a converted reading comes out as 399.
  const auto celsius204 = [](std::size_t length = 19) {
    return statusWith({{10, 0x00}, {11, 0xCC}, {12, 12}}, length);
  };
  // Byte 2 is a signed offset: 0xF6 is 246 unsigned but -10 as a signed byte, and 0x32 is 50.
  expectReports({
      {"offset read with quick adjust", STATUS, NEW_DATE, statusRead(-10)},
      {"offset 0 on older firmware", STATUS, OLD_DATE, statusRead(0)},
      {"offset 0 without firmware date", STATUS, NO_DATE, statusRead(0)},
      {"positive offset", statusWith({{2, 0x32}}), NEW_DATE, statusRead(50)},
      {"18 bytes: no brightness", statusWith({}, 18), NEW_DATE,
       statusAs(-10, [](auto& r) { r.brightness.reset(); })},
      {"17 bytes: no charging flag, extensions still read", statusWith({}, 17), NEW_DATE,
       statusAs(-10,
                [](auto& r) {
                  // A 17-byte frame ends with the battery at index 16. The missing brightness
                  // turns into an empty optional, while the missing charging flag just reads as
                  // off.
                  r.brightness.reset();
                  r.charging = false;
                })},
      {"longer than 19 bytes", statusWith({}, 20), NEW_DATE, statusRead(-10)},
      {"16 bytes", statusWith({}, 16), NEW_DATE, std::nullopt},
      {"flags on only at exactly AA", statusWith({{7, 0x01}, {14, 0xFF}, {17, 0xAB}}), NEW_DATE,
       statusAs(-10,
                [](auto& r) {
                  // All three bytes are non-zero, so a plain truth test would wrongly report these
                  // flags as on.
                  r.heating = false;
                  r.haptic = false;
                  r.charging = false;
                })},
      {"°C reading without firmware date", celsius204(), NO_DATE,
       statusAs(0, [](auto& r) { r.temperatureF = 399; })},
      {"°C reading with quick adjust", celsius204(), NEW_DATE,
       statusAs(-10,
                [](auto& r) {
                  r.temperatureF = 399;
                  // Conversion and rigUnit follow different rules. Code 12 converts 204 to 399
                  // even when the date is unknown, but rigUnit turns to 'C' only when the date is
                  // known to be new enough; with an older date neither happens.
                  r.rigUnit = 'C';
                })},
      {"°C code on older firmware is °F", celsius204(), OLD_DATE,
       statusAs(0, [](auto& r) { r.temperatureF = 204; })},
      {"°C reading in a 17-byte report", celsius204(17), NO_DATE,
       statusAs(0,
                [](auto& r) {
                  r.temperatureF = 399;
                  r.brightness.reset();
                  r.charging = false;
                })},
      {"raw 0 stays 0", statusWith({{10, 0}, {11, 0}, {12, 12}}), NO_DATE,
       statusAs(0, [](auto& r) { r.temperatureF = 0; })},
      {"raw 0 stays 0 with quick adjust", statusWith({{10, 0}, {11, 0}, {12, 12}}), NEW_DATE,
       statusAs(-10,
                [](auto& r) {
                  // Zero is kept as it is, since the usual formula would turn 0 °C into a made-up
                  // reading of 32 °F.
                  r.temperatureF = 0;
                  r.rigUnit = 'C';
                })},
      {"°F code never converts", statusWith({{10, 0}, {11, 0xCC}}), NEW_DATE,
       statusAs(-10, [](auto& r) { r.temperatureF = 204; })},
      {"unknown unit code reads as °F", statusWith({{10, 0}, {11, 0xCC}, {12, 0}}), NEW_DATE,
       statusAs(-10, [](auto& r) { r.temperatureF = 204; })},
      {"16-bit temperature", statusWith({{10, 0xFF}, {11, 0xFF}}), NEW_DATE,
       statusAs(-10, [](auto& r) { r.temperatureF = 65535; })},
  });
}

// Opcodes differ in how strict they are. A3 passes on any profile number, here 9, while A5 and A7
// refuse 0 and 6. The shortest accepted frames have 5 bytes for A3 and 4 for A5; A7 with 5 bytes
// is refused.
TEST(Reports, ProfileReports) {
  // A hold time is the single byte 4 and has to be 1 to 90: 0x5A is 90 and passes, 0x5B is 91 and
  // fails. In the FF 01 case, reading both bytes as one number would give 65281 and reject the
  // frame.
  expectReports({
      {"A3", hexBytes("A3 08 01 01 E0 00 F8 A3"), NO_DATE, ProfileTemperatureReport{1, 480}},
      {"A3 minimum length", hexBytes("A3 05 04 02 8A"), NO_DATE, ProfileTemperatureReport{4, 650}},
      {"A3 profile not range-checked", hexBytes("A3 05 09 01 E0"), NO_DATE,
       ProfileTemperatureReport{9, 480}},
      {"A3 too short", hexBytes("A3 05 01 01"), NO_DATE, std::nullopt},
      {"A5", hexBytes("A5 05 02 C1 A5"), NO_DATE, HeatModeReport{2, HEAT_MODE_DESCENT}},
      {"A5 code not checked", hexBytes("A5 04 05 07"), NO_DATE, HeatModeReport{5, 7}},
      {"A5 profile 0", hexBytes("A5 05 00 C1 A5"), NO_DATE, std::nullopt},
      {"A5 profile 6", hexBytes("A5 05 06 C1 A5"), NO_DATE, std::nullopt},
      {"A5 too short", hexBytes("A5 05 02"), NO_DATE, std::nullopt},
      {"A7", hexBytes("A7 06 03 00 1E A7"), NO_DATE, HoldTimeReport{3, 30}},
      {"A7 byte 3 not read", hexBytes("A7 06 01 FF 01 A7"), NO_DATE, HoldTimeReport{1, 1}},
      {"A7 90 s", hexBytes("A7 06 05 00 5A A7"), NO_DATE, HoldTimeReport{5, 90}},
      {"A7 0 s", hexBytes("A7 06 03 00 00 A7"), NO_DATE, std::nullopt},
      {"A7 91 s", hexBytes("A7 06 03 00 5B A7"), NO_DATE, std::nullopt},
      {"A7 profile 0", hexBytes("A7 06 00 00 1E A7"), NO_DATE, std::nullopt},
      {"A7 profile 6", hexBytes("A7 06 06 00 1E A7"), NO_DATE, std::nullopt},
      {"A7 too short", hexBytes("A7 06 03 00 1E"), NO_DATE, std::nullopt},
  });
}

// A curve frame has 19 bytes: opcode, length, profile, three groups of five, and a closing byte. A
// group holds the °F word, a °C word that is ignored, and the seconds. Opcode AA carries the first
// part of a curve and AB the second.
TEST(Reports, CurveReports) {
  // Points survive from 250 to 650 °F and 0 to 90 s, both ends included; 0x028B (651) and 0x00F9
  // (249) fall just outside. Unused groups are all zero and drop out by the same temperature
  // limit. A frame left with no points still gives a report with an empty curve.
  expectReports({
      {"AA", hexBytes("AA 13 01 01 90 00 CC 00 01 C2 00 E8 0F 00 00 00 00 00 AA"), NO_DATE,
       CurveReport{false, 1, {{400, 0}, {450, 15}}}},
      {"AB without points", hexBytes("AB 13 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 AB"),
       NO_DATE, CurveReport{true, 1, {}}},
      {"°C words not read, limits kept",
       hexBytes("AB 13 07 00 FA FF FF 00 02 8A 12 34 5A 01 2C 00 00 2D AB"), NO_DATE,
       CurveReport{true, 7, {{250, 0}, {650, 90}, {300, 45}}}},
      {"points outside the range dropped, order kept",
       hexBytes("AA 13 02 02 8B 00 00 00 01 F4 01 04 3C 00 F9 00 00 00 AA"), NO_DATE,
       CurveReport{false, 2, {{500, 60}}}},
      {"91 s dropped", hexBytes("AA 13 02 01 F4 01 04 5B 00 00 00 00 00 00 00 00 00 00 AA"),
       NO_DATE, CurveReport{false, 2, {}}},
      {"18 bytes", hexBytes("AA 12 01 01 90 00 CC 00 01 C2 00 E8 0F 00 00 00 00 00"), NO_DATE,
       std::nullopt},
  });
}

// Ties the encoder to the decoder: four points are split into three in the first frame and one in
// the second, and both have to come back unchanged.
TEST(Reports, CurveWrittenComesBackWithItsPoints) {
  const Curve curve{{400, 0}, {450, 15}, {500, 30}, {550, 45}};
  auto [first, second] = curveFrames(3, curve);
  // The frames are built for writing, so their first and last bytes are replaced with the report
  // opcodes to make the decoder accept them as notifications.
  first.front() = first.back() = 0xAA;
  second.front() = second.back() = 0xAB;
  EXPECT_EQ(decodeReport(first, NO_DATE),
            Report(CurveReport{false, 3, {curve.begin(), curve.begin() + 3}}));
  EXPECT_EQ(decodeReport(second, NO_DATE), Report(CurveReport{true, 3, {curve[3]}}));
}

TEST(Reports, StatisticsReports) {
  // Builds a 19-byte frame whose favourite temperature, heating cycle count and closing byte vary.
  // The fixed part holds 5 cycles in a day, 0x20 (32) charge cycles and a 0x1E (30) second hold
  // time.
  const auto stats = [](const char* favourite, const char* cycles, const char* last) {
    return hexBytes(std::string("A2 13 ") + favourite + " 00 00 " + cycles +
                    " 00 05 00 20 F1 00 00 00 00 1E " + last);
  };
  // Total time is expected to be 0 here, as it arrives in a separate report.
  const auto statsRead = [](int favourite, int cycles) {
    return StatisticsReport{RigStats{.favoriteTempF = favourite,
                                     .totalHeatingCycles = cycles,
                                     .mostCyclesInADay = 5,
                                     .totalChargeCycles = 32,
                                     .favoriteHeatingProfile = HEAT_MODE_CUSTOM,
                                     .favoriteHoldTime = 30,
                                     .totalTimeSeconds = 0}};
  };
  // Opcode A2 covers two reports told apart by length: 19 bytes for statistics and 11 for total
  // time, with the other sizes tried here refused. Statistics need a favourite of 200 to 700, at
  // least one heating cycle and A2 as the last byte. Total time is bytes 2 to 5, so 00 01 51 80
  // gives 86400; it has to be above zero and fit a signed 32-bit integer.
  expectReports({
      {"statistics", stats("01 90", "00 64", "A2"), NO_DATE, statsRead(400, 100)},
      {"favourite 200", stats("00 C8", "00 01", "A2"), NO_DATE, statsRead(200, 1)},
      {"favourite 700", stats("02 BC", "FF FF", "A2"), NO_DATE, statsRead(700, 65535)},
      {"favourite 150", stats("00 96", "00 64", "A2"), NO_DATE, std::nullopt},
      {"favourite 199", stats("00 C7", "00 64", "A2"), NO_DATE, std::nullopt},
      {"favourite 701", stats("02 BD", "00 64", "A2"), NO_DATE, std::nullopt},
      {"no heating cycles", stats("01 90", "00 00", "A2"), NO_DATE, std::nullopt},
      {"wrong last byte", stats("01 90", "00 64", "A3"), NO_DATE, std::nullopt},
      {"total time", hexBytes("A2 0B 00 01 51 80 00 00 00 00 A2"), NO_DATE, TotalTimeReport{86400}},
      {"largest total time", hexBytes("A2 0B 7F FF FF FF 00 00 00 00 A2"), NO_DATE,
       TotalTimeReport{2147483647}},
      {"total time with top bit", hexBytes("A2 0B 80 00 00 00 00 00 00 00 A2"), NO_DATE,
       std::nullopt},
      {"total time 0", hexBytes("A2 0B 00 00 00 00 00 00 00 00 A2"), NO_DATE, std::nullopt},
      {"total time, wrong last byte", hexBytes("A2 0B 00 01 51 80 00 00 00 00 A3"), NO_DATE,
       std::nullopt},
      {"12 bytes", hexBytes("A2 0C 00 01 51 80 00 00 00 00 00 A2"), NO_DATE, std::nullopt},
      {"8 bytes", hexBytes("A2 08 00 01 51 80 00 A2"), NO_DATE, std::nullopt},
      {"7 bytes", hexBytes("A2 07 00 01 51 80 A2"), NO_DATE, std::nullopt},
      {"20 bytes", hexBytes("A2 14 01 90 00 00 00 64 00 05 00 20 F1 00 00 00 00 1E 00 A2"), NO_DATE,
       std::nullopt},
  });
}

TEST(Reports, SerialAndOtherReports) {
  // The text starts at byte 2 and stops before the closing byte, whose place is the smaller of
  // byte 1 and the frame size. Byte 1 of 0x20 in a 6-byte frame still gives ABC, while 5 in a
  // 7-byte frame gives AB. NUL bytes and outer spaces are removed, and a serial with nothing left
  // is rejected.
  expectReports({
      {"serial", hexBytes("C3 08 41 42 43 44 45 C3"), NO_DATE, SerialReport{"ABCDE"}},
      {"length byte beyond the data", hexBytes("C3 20 41 42 43 C3"), NO_DATE, SerialReport{"ABC"}},
      {"length byte shorter than the data", hexBytes("C3 05 41 42 43 44 C3"), NO_DATE,
       SerialReport{"AB"}},
      {"cleaned and trimmed", hexBytes("C3 09 20 53 4E 00 31 20 C3"), NO_DATE, SerialReport{"SN1"}},
      {"invalid UTF-8 kept as U+FFFD", hexBytes("C3 06 53 FF 4E C3"), NO_DATE,
       SerialReport{"S\xEF\xBF\xBDN"}},
      {"byte 1 below 3", hexBytes("C3 02 41 42 43 C3"), NO_DATE, std::nullopt},
      {"byte 1 is 3", hexBytes("C3 03 41 42 43 C3"), NO_DATE, std::nullopt},
      {"only spaces", hexBytes("C3 06 20 20 00 C3"), NO_DATE, std::nullopt},
      {"two bytes", hexBytes("C3 05"), NO_DATE, std::nullopt},
      {"unknown opcode", hexBytes("B9 14 00 02 00 01 1A 01 0F 0F AA AA 00 64 00 00 00 00 00 B9"),
       NO_DATE, std::nullopt},
      {"one byte", hexBytes("A9"), NO_DATE, std::nullopt},
      {"nothing", Bytes{}, NO_DATE, std::nullopt},
  });
}

}  // namespace
}  // namespace trovik::rig
