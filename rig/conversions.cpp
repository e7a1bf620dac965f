#include "rig/conversions.h"

namespace trovik::rig {
namespace {

// Division rounding towards minus infinity (C++ rounds towards zero). Wide operands keep
// the scaled values of any int input from overflowing.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if (a % b != 0 && (a < 0) != (b < 0)) --q;
  return q;
}

}  // namespace

int fahrenheitToCelsiusFloor(int f) {
  return static_cast<int>(floorDiv((std::int64_t{f} - 32) * 5, 9));
}

int celsiusToFahrenheit(int c) {
  // floor((9c + 160) / 5 + 1/2) in whole numbers.
  return static_cast<int>(floorDiv((std::int64_t{c} * 9 + 160) * 2 + 5, 10));
}

double fahrenheitToCelsiusHalf(int f) {
  // Half degrees: floor(10 (f - 32) / 9 + 1/2) in whole numbers, then halved.
  const std::int64_t halves = floorDiv((std::int64_t{f} - 32) * 20 + 9, 18);
  return static_cast<double>(halves) / 2.0;
}

std::uint8_t encodeSignedByte(int v) {
  return static_cast<std::uint8_t>(v & 0xFF);
}

int decodeSignedByte(std::uint8_t b) {
  return b > 127 ? b - 256 : b;
}

}  // namespace trovik::rig
