/*
 * Runs compareVersions over a table of version pairs and checks the sign of the result in both
 * argument orders, so swapping the arguments must flip it.
 */
#include "app/alerts/update_version.h"

#include <gtest/gtest.h>

namespace trovik::app {
namespace {

struct VersionCase {
  const char* a;
  const char* b;
  int sign;
};

class CompareVersionsTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(CompareVersionsTest, ComparesNumerically) {
  const auto& c = GetParam();
  const int result = compareVersions(c.a, c.b);
  // This reduces the result to -1, 0 or 1, so its size does not matter.
  EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
  const int reverse = compareVersions(c.b, c.a);
  EXPECT_EQ((reverse > 0) - (reverse < 0), -c.sign) << c.b << " vs " << c.a;
}

// Missing parts count as 0, a part is read up to its first non-digit ("2rc1" is 2, "x" is 0), and
// a number too long for 64 bits must still compare as larger.
INSTANTIATE_TEST_SUITE_P(
    Table, CompareVersionsTest,
    ::testing::Values(VersionCase{"1.4.2", "1.4.2", 0}, VersionCase{"1.4.10", "1.4.2", 1},
                      VersionCase{"1.5.0-beta", "1.5.0", 0}, VersionCase{"1.5.0-beta", "1.4.2", 1},
                      VersionCase{"1.5", "1.5.0", 0}, VersionCase{"2", "1.99.99", 1},
                      VersionCase{"1.4.2rc1", "1.4.2", 0}, VersionCase{"1.x.9", "1.0.9", 0},
                      VersionCase{"01.004.002", "1.4.2", 0},
                      VersionCase{"1.4.99999999999999999999999", "1.4.2", 1},
                      VersionCase{"", "0.0.0", 0}, VersionCase{"1.4.1", "1.4.2", -1}));

}  // namespace
}  // namespace trovik::app
