#pragma once

#include <cstdint>

namespace trovik::rig {

// Display-unit codes of the control frame and the status report.
constexpr int UNIT_CODE_F = 15;
constexpr int UNIT_CODE_C = 12;

// Limits the frames clamp to before encoding.
constexpr int MAX_TEMP_OFFSET_F = 50;
constexpr int MIN_TEMP_F = 250;
constexpr int MAX_TEMP_F = 650;
constexpr int MAX_HOLD_SECONDS = 90;

// floor((f - 32) * 5 / 9): the Celsius word the rig expects beside every Fahrenheit word.
int fahrenheitToCelsiusFloor(int f);
// c * 9 / 5 + 32 rounded to the nearest whole degree, halves upwards.
int celsiusToFahrenheit(int c);
// (f - 32) * 5 / 9 rounded to the nearest half degree, halves upwards; for display only.
double fahrenheitToCelsiusHalf(int f);

// Two's complement in one byte: the low eight bits of v.
std::uint8_t encodeSignedByte(int v);
// -128…127 from a byte.
int decodeSignedByte(std::uint8_t b);

}  // namespace trovik::rig
