/*
 * Checks how backend timestamps are read into milliseconds since 1970 and then worded as an age.
 * Text that is no complete, real date gives no value, and the age passes that on instead of
 * showing a wrong one.
 */
#include "community/relative_age.h"

#include <gtest/gtest.h>

#include "community/iso_time.h"

namespace trovik::community {
namespace {

// 2026-12-15T12:00:00Z
constexpr std::int64_t NOW = 1'797'336'000'000;

TEST(ParseIsoTime, ReadsTheFormsTheBackendWrites) {
  // Offsets are subtracted to reach UTC: 13:00 at +01 and 10:30 at -0130 are both 12:00. Without
  // an offset the time is taken as UTC, and digits beyond the millisecond are cut off.
  const std::pair<const char*, std::int64_t> cases[] = {
      {"2026-12-15T12:00:00Z", NOW},
      {"2026-12-15T12:00:00.250Z", NOW + 250},
      {"2026-12-15T12:00:00.123456+00:00", NOW + 123},
      {"2026-12-15 13:00:00+01", NOW},
      {"2026-12-15T10:30:00-0130", NOW},
      {"2026-12-15T12:00:00", NOW},
      {"1970-01-01T00:00:00Z", 0},
  };
  for (const auto& [text, ms] : cases) EXPECT_EQ(parseIsoTime(text), ms) << text;
  for (const char* bad : {"", "yesterday", "2026-13-01T00:00:00Z", "2026-02-30T00:00:00Z",
                          "2026-12-15", "2026-12-15T12:00:00+", "2026-12-15T12:00:00.Z"})
    EXPECT_EQ(parseIsoTime(bad), std::nullopt) << bad;
}

TEST(RelativeAge, WholeUnitsThenAWhileAgo) {
  // Units are rounded down. The LL suffix is needed for 30 days, as 2,592,000,000 ms does not fit
  // in a 32-bit int.
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "just now"},
      {59'999, "just now"},
      {60'000, "1m ago"},
      {59 * 60'000 + 59'999, "59m ago"},
      {3'600'000, "1h ago"},
      {24 * 3'600'000LL - 1, "23h ago"},
      {24 * 3'600'000LL, "1d ago"},
      {30 * 24 * 3'600'000LL - 1, "29d ago"},
      {30 * 24 * 3'600'000LL, "a while ago"},
      {-5'000, "just now"},  // a clock a little behind the backend's
  };
  for (const auto& [ago, text] : cases) {
    const Json at = "2026-12-15T12:00:00Z";
    EXPECT_EQ(relativeAge(at, NOW + ago), text) << ago;
  }
  EXPECT_EQ(relativeAge(Json(), NOW), std::nullopt);
  EXPECT_EQ(relativeAge("soon", NOW), std::nullopt);
  EXPECT_EQ(relativeAge(12, NOW), std::nullopt);
}

}  // namespace
}  // namespace trovik::community
