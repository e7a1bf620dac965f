/*
 * Checks how a heating curve, a list of temperature and second pairs, is made to fit the device.
 * One function clamps points and limits the slope between neighbours; the others drop points that
 * are too cold and cap their number.
 */
#include "rig/curves.h"

#include <gtest/gtest.h>

namespace trovik::rig {
namespace {

struct SlopeCase {
  const char* name;
  Curve in;
  Curve out;
};
void PrintTo(const SlopeCase& c, std::ostream* os) {
  *os << c.name;
}
class LimitCurveSlopes : public ::testing::TestWithParam<SlopeCase> {};

// A rise may be at most 10 degrees per second and a fall at most 3. Each point is measured from
// the corrected one before it: 600 at second 10 becomes 500, so 300 at second 20 becomes 500 - 30
// = 470.
TEST_P(LimitCurveSlopes, PullsPointsBackToTheHeaterAndCoolingLimits) {
  EXPECT_EQ(limitCurveSlopes(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(Table, LimitCurveSlopes,
                         ::testing::Values(SlopeCase{"empty", {}, {}},
                                           SlopeCase{"rise_then_fall_chain_on_corrected_points",
                                                     {{400, 0}, {600, 10}, {300, 20}},
                                                     {{400, 0}, {500, 10}, {470, 20}}},
                                           SlopeCase{"limits_themselves_are_allowed",
                                                     {{400, 0}, {500, 10}, {470, 20}},
                                                     {{400, 0}, {500, 10}, {470, 20}}},
                                           SlopeCase{"clamped_before_limiting",
                                                     {{100, -5}, {900, 200}},
                                                     {{250, 0}, {650, 90}}},
                                           SlopeCase{"no_positive_step_left_alone",
                                                     {{400, 10}, {650, 10}, {250, 5}},
                                                     {{400, 10}, {650, 10}, {250, 5}}},
                                           SlopeCase{"one_second_fall_limited_to_three_degrees",
                                                     {{260, 0}, {250, 1}, {250, 90}},
                                                     {{260, 0}, {257, 1}, {250, 90}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Cold points go before the count is taken. 240 is dropped first, so six of the remaining seven
// stay and only 460 is lost. The minimum of 250 itself is kept.
TEST(KeptCurvePoints, DropsPointsBelow250AndKeepsTheFirstSix) {
  Curve eight{{400, 0}, {240, 5}, {410, 10}, {420, 15}, {430, 20}, {440, 25}, {450, 30}, {460, 35}};
  EXPECT_EQ(keptCurvePoints(eight),
            (Curve{{400, 0}, {410, 10}, {420, 15}, {430, 20}, {440, 25}, {450, 30}}));
  EXPECT_EQ(withoutPointsBelowMinimum({{249, 0}, {250, 1}}), (Curve{{250, 1}}));
}

}  // namespace
}  // namespace trovik::rig
