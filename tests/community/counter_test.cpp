/*
 * Pins down how JSON values become 64-bit counters, directly or by key, with 0 for whatever cannot
 * be read as one.
 */
#include "community/counter.h"

#include <gtest/gtest.h>

namespace trovik::community {
namespace {

TEST(Counter, WholeNumbersAndFloatsInsideTheRangeOthersReadAsZero) {
  // The largest int64 is kept exactly, while one more reads as 0 instead of wrapping; 12.9 is cut
  // to 12, not rounded.
  const std::pair<const char*, std::int64_t> cases[] = {
      {"12", 12},
      {"-3", -3},
      {"12.9", 12},
      {"9223372036854775807", 9'223'372'036'854'775'807},
      {"9223372036854775808", 0},
      {"18446744073709551615", 0},
      {"9.2e18", 9'200'000'000'000'000'000},
      {"9.3e18", 0},
      {"-9.3e18", 0},
      {"1e300", 0},
      {"\"12\"", 0},
      {"null", 0},
      {"true", 0},
      {"[1]", 0},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(counterValue(Json::parse(text)), value) << text;
  EXPECT_EQ(counterAt(Json::parse(R"({"n": 4})"), "n"), 4);
  EXPECT_EQ(counterAt(Json::parse(R"({"n": 4})"), "m"), 0);
  EXPECT_EQ(counterAt(Json::parse("[4]"), "n"), 0);
}

}  // namespace
}  // namespace trovik::community
