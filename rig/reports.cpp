/*
 * Turns the raw bytes of one notification into a typed Report, or into nothing if they fail a
 * check. decodeReport chooses a decoder by the opcode in byte 0, and lengths are checked before
 * fields are read at their fixed offsets. The decoders keep no state and know nothing of earlier
 * reports, so merging curve halves or statistics is left to the receiver. Only the status report
 * depends on the firmware date.
 */
#include "rig/reports.h"

#include "rig/byte_order.h"
#include "rig/conversions.h"
#include "rig/firmware_date.h"
#include "rig/rig_text.h"

namespace trovik::rig {
namespace {

using Frame = std::span<const std::uint8_t>;

constexpr std::uint8_t FLAG_ON = 0xAA;
// Covers bytes 0 to 16, up to the battery. Charging and brightness follow in bytes 17 and 18 of
// longer reports.
constexpr std::size_t STATUS_MIN_LENGTH = 17;
constexpr std::size_t STATISTICS_LENGTH = 19;
constexpr std::size_t TOTAL_TIME_LENGTH = 11;
constexpr std::size_t CURVE_REPORT_LENGTH = 19;

// Any value other than 0xAA counts as off, 1 included.
bool isOn(std::uint8_t b) {
  return b == FLAG_ON;
}
bool isProfile(int p) {
  return p >= 1 && p <= 5;
}

// The chamber temperature comes in the rig's display unit. A °C reading is converted when
// the firmware is new enough or still unknown; older firmware sends °F whatever it shows.
int statusTemperatureF(int raw, int unitCode, std::optional<int> date) {
  // A raw 0 stays 0 instead of turning into 32 °F, while 200 °C becomes 392 °F.
  const bool convert = unitCode == UNIT_CODE_C && raw > 0 && (!date || hasQuickAdjust(date));
  return convert ? celsiusToFahrenheit(raw) : raw;
}

std::optional<Report> status(Frame f, std::optional<int> date) {
  if (f.size() < STATUS_MIN_LENGTH) return std::nullopt;
  const bool quickAdjust = hasQuickAdjust(date);
  StatusReport r;
  r.tempOffsetF = quickAdjust ? decodeSignedByte(f[2]) : 0;
  r.profile = f[3];
  r.lightMode = f[6];
  r.heating = isOn(f[7]);
  r.autoShutOffMinutes = f[8];
  r.heatMode = f[9];
  r.temperatureF = statusTemperatureF(readWord(f, 10), f[12], date);
  // The unit depends on hasQuickAdjust alone, whereas the conversion above is also made while the
  // date is unknown.
  r.rigUnit = quickAdjust && f[12] == UNIT_CODE_C ? 'C' : 'F';
  r.countdown = f[13];
  r.haptic = isOn(f[14]);
  r.extensions = f[15];
  r.battery = f[16];
  // The size test must come first, since byte 17 may not exist. A missing charging byte reads as
  // not charging, but a missing brightness stays empty so that the receiver can keep its own
  // value.
  r.charging = f.size() >= 18 && isOn(f[17]);
  if (f.size() >= 19) r.brightness = f[18];
  return r;
}

std::optional<Report> profileTemperature(Frame f) {
  if (f.size() < 5) return std::nullopt;
  return ProfileTemperatureReport{f[2], readWord(f, 3)};
}

std::optional<Report> heatMode(Frame f) {
  if (f.size() < 4 || !isProfile(f[2])) return std::nullopt;
  return HeatModeReport{f[2], f[3]};
}

std::optional<Report> holdTime(Frame f) {
  // The seconds are in byte 4, yet a frame of five bytes is still refused.
  if (f.size() < 6 || !isProfile(f[2])) return std::nullopt;
  const int seconds = f[4];
  if (seconds < 1 || seconds > MAX_HOLD_SECONDS) return std::nullopt;
  return HoldTimeReport{f[2], seconds};
}

// Points outside the writable range (an unused all-zero slot among them) are dropped.
std::optional<Report> curve(Frame f, bool secondHalf) {
  if (f.size() < CURVE_REPORT_LENGTH) return std::nullopt;
  CurveReport r{secondHalf, f[2], {}};
  // The three slots take five bytes each, starting at 3, 8 and 13, with the temperature word first
  // and the seconds in the fifth byte. The report may end up with no points at all and is still
  // returned.
  for (std::size_t at : {3u, 8u, 13u}) {
    const CurvePoint point{readWord(f, at), f[at + 4]};
    if (point.tempF >= MIN_TEMP_F && point.tempF <= MAX_TEMP_F &&
        point.timeSecs <= MAX_HOLD_SECONDS)
      r.points.push_back(point);
  }
  return r;
}

// Relies on lifetime having checked the length, as it reads up to byte 17 without a test of its
// own. A favorite temperature outside 200 to 700 °F or a cycle count of zero rejects the whole
// frame.
std::optional<Report> statistics(Frame f) {
  RigStats s;
  s.favoriteTempF = readWord(f, 2);
  s.totalHeatingCycles = readWord(f, 6);
  if (s.favoriteTempF < 200 || s.favoriteTempF > 700 || s.totalHeatingCycles <= 0)
    return std::nullopt;
  s.mostCyclesInADay = readWord(f, 8);
  s.totalChargeCycles = readWord(f, 10);
  s.favoriteHeatingProfile = f[12];
  s.favoriteHoldTime = f[17];
  return StatisticsReport{s};
}

std::optional<Report> totalTime(Frame f) {
  const std::uint32_t seconds = readLong(f, 2);
  // Zero is refused, and so is a value with the top bit set, which makes 0x7FFFFFFF the largest
  // total accepted.
  if (seconds == 0 || (seconds & 0x80000000u) != 0) return std::nullopt;
  return TotalTimeReport{seconds};
}

// Both A2 forms end with their opcode; any other length is not an A2 the program knows.
std::optional<Report> lifetime(Frame f) {
  if (f.back() != 0xA2) return std::nullopt;
  if (f.size() == STATISTICS_LENGTH) return statistics(f);
  if (f.size() == TOTAL_TIME_LENGTH) return totalTime(f);
  return std::nullopt;
}

// The serial runs from byte 2 for (length byte - 3) bytes, but never into the last byte
// received, however large the length byte claims.
std::optional<Report> serial(Frame f) {
  // A length byte of 13 claims 10 bytes, so the text would end before byte 12. If only 9 bytes
  // arrived, the end drops to 8 and bytes 2 to 7 are used. A length byte below 3 counts as no text
  // rather than a negative length.
  const std::ptrdiff_t claimed = std::max(0, f[1] - 3);
  const std::ptrdiff_t end = std::min<std::ptrdiff_t>(2 + claimed, std::ssize(f) - 1);
  if (end <= 2) return std::nullopt;
  std::string text = cleanRigText(f.subspan(2, static_cast<std::size_t>(end - 2)));
  if (text.empty()) return std::nullopt;
  return SerialReport{std::move(text)};
}

}  // namespace

std::optional<Report> decodeReport(std::span<const std::uint8_t> bytes,
                                   std::optional<int> firmwareDate) {
  // The decoders depend on this minimum: serial reads byte 1 and lifetime calls back() without
  // checking the size.
  if (bytes.size() < 2) return std::nullopt;
  switch (bytes[0]) {
    case 0xA9:
      return status(bytes, firmwareDate);
    case 0xA3:
      return profileTemperature(bytes);
    case 0xA5:
      return heatMode(bytes);
    case 0xA7:
      return holdTime(bytes);
    case 0xAA:
      return curve(bytes, false);
    case 0xAB:
      return curve(bytes, true);
    case 0xA2:
      return lifetime(bytes);
    case 0xC3:
      return serial(bytes);
    default:
      return std::nullopt;
  }
}

}  // namespace trovik::rig
