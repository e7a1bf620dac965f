/*
 * Turns settings, curves, times and names into the byte frames written to the rig. A public
 * builder limits its values where needed, lays out a payload and hands it to frame(), which adds
 * three bytes around it. Profile temperatures and curve points both pass through
 * appendTemperature(), so they share one layout. Nothing is kept between calls.
 */
#include "rig/frames.h"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <initializer_list>

#include "rig/byte_order.h"
#include "rig/conversions.h"

namespace trovik::rig {
namespace {

constexpr std::uint8_t FLAG_ON = 0xAA;
constexpr std::uint8_t FLAG_OFF = 0x00;
constexpr std::size_t CURVE_POINTS_PER_FRAME = 3;
constexpr std::size_t NAME_FIRST_PART = 17;
constexpr std::size_t NAME_SECOND_PART = 12;
constexpr std::size_t MAX_NAME_CHARACTERS = NAME_FIRST_PART + NAME_SECOND_PART;

std::uint8_t flag(bool on) {
  return on ? FLAG_ON : FLAG_OFF;
}

// Wraps a payload in opcode, total length and the closing opcode.
Bytes frame(std::uint8_t opcode, const Bytes& payload) {
  Bytes out;
  out.reserve(payload.size() + 3);
  out.push_back(opcode);
  // The length counts both opcodes and the length byte itself: the control frame's 17 payload
  // bytes give 20.
  out.push_back(lowByte(static_cast<int>(payload.size() + 3)));
  out.insert(out.end(), payload.begin(), payload.end());
  out.push_back(opcode);
  return out;
}

void appendTemperature(Bytes& out, int tempF) {
  // The clamp comes first so that both words describe the same temperature. The high byte leads:
  // 400 °F floors to 204 °C and is sent as 01 90 00 CC.
  const int f = std::clamp(tempF, MIN_TEMP_F, MAX_TEMP_F);
  const int c = fahrenheitToCelsiusFloor(f);
  out.insert(out.end(), {highByte(f), lowByte(f), highByte(c), lowByte(c)});
}

Bytes curveFrame(std::uint8_t opcode, int profile, const Curve& curve, std::size_t first) {
  Bytes payload{lowByte(profile)};
  // Slots past the end of the curve become five zero bytes, so the frame keeps its 19 bytes: with
  // four points, BB holds point 4 and two empty slots.
  for (std::size_t i = first; i < first + CURVE_POINTS_PER_FRAME; ++i) {
    const Bytes point = i < curve.size() ? curvePointBytes(curve[i]) : Bytes(5, 0x00);
    payload.insert(payload.end(), point.begin(), point.end());
  }
  return frame(opcode, payload);
}

// One byte per character: the low eight bits of its first UTF-16 code unit. Invalid UTF-8
// counts as U+FFFD, so a broken name still keeps its length.
Bytes nameCharacterBytes(std::string_view utf8Name) {
  Bytes out;
  const auto* data = reinterpret_cast<const std::uint8_t*>(utf8Name.data());
  const auto length = static_cast<std::int32_t>(utf8Name.size());
  std::int32_t i = 0;
  // The limit counts code points, not UTF-8 bytes; the macro below moves i past a whole character.
  while (i < length && out.size() < MAX_NAME_CHARACTERS) {
    UChar32 c = 0;
    U8_NEXT_OR_FFFD(data, i, length, c);
    // "é" (U+00E9) becomes E9; an emoji such as U+1F600 has the lead unit D83D and becomes 3D.
    out.push_back(lowByte(U16_LENGTH(c) == 1 ? c : U16_LEAD(c)));
  }
  // Padding to 29 bytes lets nameFrames() cut at 17 even for an empty name.
  out.resize(MAX_NAME_CHARACTERS, 0x00);
  return out;
}

}  // namespace

Bytes timeFrame(const LocalDateTime& time) {
  // The year needs two bytes, high one first: 2026 is 07 EA.
  return frame(0xB1, {highByte(time.year), lowByte(time.year), lowByte(time.month),
                      lowByte(time.day), lowByte(time.hour), lowByte(time.minute)});
}

Bytes profileTemperatureFrame(int profile, int tempF) {
  Bytes payload{lowByte(profile)};
  appendTemperature(payload, tempF);
  return frame(0xB3, payload);
}

Bytes heatModeFrame(int profile, int code) {
  return frame(0xB5, {lowByte(profile), lowByte(code)});
}

Bytes holdTimeFrame(int profile, int seconds) {
  const int s = std::clamp(seconds, 0, MAX_HOLD_SECONDS);
  return frame(0xB7, {lowByte(profile), highByte(s), lowByte(s)});
}

Bytes controlFrame(const ControlSettings& settings) {
  // Older firmware knows neither the °C unit code nor the offset byte.
  const bool celsius = settings.quickAdjust && settings.celsius;
  const int offset = settings.quickAdjust
                         ? std::clamp(settings.tempOffsetF, -MAX_TEMP_OFFSET_F, MAX_TEMP_OFFSET_F)
                         : 0;
  // The payload has a fixed length and order. Opcode, length and a zero come first, so the profile
  // lands in byte 3 of the frame, counting from 0.
  return frame(0xB9, {
                         0x00,
                         lowByte(settings.profile),
                         0x00,
                         0x01,
                         lowByte(settings.lightMode),
                         0x01,
                         lowByte(settings.autoShutOffMinutes),
                         lowByte(celsius ? UNIT_CODE_C : UNIT_CODE_F),
                         flag(settings.heat),
                         flag(settings.haptics),
                         lowByte(std::clamp(settings.extensions, 0, 9)),
                         lowByte(settings.brightness),
                         encodeSignedByte(offset),
                         0x00,
                         0x00,
                         0x00,
                         0x00,
                     });
}

Bytes curvePointBytes(CurvePoint point) {
  Bytes out;
  appendTemperature(out, point.tempF);
  out.push_back(lowByte(std::clamp(point.timeSecs, 0, MAX_HOLD_SECONDS)));
  return out;
}

std::array<Bytes, 2> curveFrames(int profile, const Curve& curve) {
  return {curveFrame(0xBA, profile, curve, 0),
          curveFrame(0xBB, profile, curve, CURVE_POINTS_PER_FRAME)};
}

Bytes cleaningFrame(bool start) {
  return frame(0xC6, {flag(start)});
}

std::array<Bytes, 2> nameFrames(std::string_view utf8Name) {
  const Bytes characters = nameCharacterBytes(utf8Name);
  const auto split = characters.begin() + NAME_FIRST_PART;
  return {frame(0xD1, Bytes(characters.begin(), split)),
          frame(0xD2, Bytes(split, characters.end()))};
}

}  // namespace trovik::rig
