/*
 * Checks the temperature conversions and the signed byte encoding with tables of input and
 * expected output. Negative values get special attention, since C++ integer division and casts
 * round towards zero there.
 */
#include "rig/conversions.h"

#include <gtest/gtest.h>

namespace trovik::rig {
namespace {

// 31 °F is -0.56 °C and must give -1, where plain integer division would give 0.
TEST(Conversions, FahrenheitToCelsiusFloorRoundsDownAlsoBelowZero) {
  const std::pair<int, int> cases[] = {
      {250, 121}, {480, 248}, {650, 343}, {212, 100}, {32, 0},
      {33, 0},    {31, -1},   {0, -18},   {-40, -40}, {-41, -41},
  };
  for (auto [f, c] : cases) EXPECT_EQ(fahrenheitToCelsiusFloor(f), c) << f;
}

// Exact results are multiples of 0.2, so a tie at .5 cannot occur: 204 °C is 399.2 and gives 399.
TEST(Conversions, CelsiusToFahrenheitRoundsToNearest) {
  const std::pair<int, int> cases[] = {
      {204, 399}, {121, 250}, {343, 649}, {100, 212}, {0, 32}, {-40, -40},
      {-1, 30},   {-18, 0},   {-19, -2},  {-21, -6},  // -5.8 rounds to -6, not towards zero
  };
  for (auto [c, f] : cases) EXPECT_EQ(celsiusToFahrenheit(c), f) << c;
}

// 400 °F is 204.44 °C and goes to 204.5.
TEST(Conversions, FahrenheitToCelsiusHalfRoundsToNearestHalf) {
  const std::pair<int, double> cases[] = {
      {212, 100.0}, {32, 0.0},  {33, 0.5},  {34, 1.0},  {35, 1.5},  {400, 204.5},
      {480, 249.0}, {31, -0.5}, {30, -1.0}, {29, -1.5}, {0, -18.0}, {-40, -40.0},
  };
  for (auto [f, c] : cases) EXPECT_DOUBLE_EQ(fahrenheitToCelsiusHalf(f), c) << f;
}

TEST(Conversions, SignedByteKeepsLowEightBits) {
  const std::pair<int, std::uint8_t> cases[] = {
      {-10, 0xF6},  {0, 0x00},  {50, 0x32},  {-50, 0xCE}, {127, 0x7F},
      {-128, 0x80}, {-1, 0xFF}, {255, 0xFF}, {256, 0x00}, {300, 0x2C},
  };
  for (auto [v, b] : cases) EXPECT_EQ(encodeSignedByte(v), b) << v;
}

// Only -128 to 127 survives the round trip; 300 is stored as 0x2C and would read back as 44.
TEST(Conversions, SignedByteRoundTripsItsWholeRange) {
  for (int v = -128; v <= 127; ++v) EXPECT_EQ(decodeSignedByte(encodeSignedByte(v)), v);
  EXPECT_EQ(decodeSignedByte(0xF6), -10);
  EXPECT_EQ(decodeSignedByte(0x80), -128);
  EXPECT_EQ(decodeSignedByte(0x7F), 127);
}

}  // namespace
}  // namespace trovik::rig
