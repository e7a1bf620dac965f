/*
 * Runs the curve panel's commands against the real rig service on a fake bridge. Applying a curve
 * limits its slopes, writes frames to the active profile and returns the curve actually written,
 * while saving, locking and opening only touch the preferences behind the working copy. The tests
 * compare exact frames for the first kind and check that the second kind writes none.
 */
#include "app/curve/curve_commands.h"

#include <gtest/gtest.h>

#include "automation/rig_command_set.h"
#include "rig/frames.h"
#include "tests/rig/rig_service_fixture.h"

namespace trovik::app {
namespace {

using rig::Bytes;
using rig::Curve;

class CurveCommandsTest : public rig::testing::RigServiceTest {
 protected:
  // The commands are registered after the base SetUp because they are handed the service it
  // creates.
  void SetUp() override {
    RigServiceTest::SetUp();
    addCurveCommands(bridge.table, copy, svc());
  }
  CommandResult call(const char* name, Json args = Json::object()) {
    return run(bridge.table.invoke(name, std::move(args)));
  }

  CurveWorkingCopy copy{prefs};
};

Json points(const Curve& curve) {
  Json list = Json::array();
  for (const auto& p : curve) list.push_back({{"tempF", p.tempF}, {"timeSecs", p.timeSecs}});
  return list;
}

// The page gets back the limited points, so it can show what the rig received rather than what was
// drawn.
TEST_F(CurveCommandsTest, ApplyLimitsTheSlopesAndWritesTheCurveToTheActiveProfile) {
  linkWithSettings(rig::testing::QA_FIRMWARE, rig::testing::A9{.profile = 2});
  const auto result = call(CMD_CURVE_APPLY, {{"points", points({{400, 0}, {600, 10}, {300, 20}})}});
  ASSERT_TRUE(result.ok()) << result.error();
  // The rise of 200 °F in 10 s is cut to 10 °F/s, giving 500. The fall is then measured from that
  // 500 and cut to 3 °F/s, giving 470.
  const Curve limited{{400, 0}, {500, 10}, {470, 20}};
  EXPECT_EQ(*result, points(limited));
  auto [ba, bb] = rig::curveFrames(2, limited);
  // Order matters in this comparison: heat mode 241 is written first, then the two curve frames.
  EXPECT_EQ(bridge.writtenFrames(), (std::vector<Bytes>{rig::heatModeFrame(2, 241), ba, bb}));
  EXPECT_EQ(state().customCurve, limited);
}

TEST_F(CurveCommandsTest, ApplyRefusesWhatCannotBeWrittenAndReportsAFailedWrite) {
  struct Row {
    Json args;
    std::string error;
  };
  // No rig is linked in this test, so the last row passes the checks on its points and fails only
  // at the write.
  const Row rows[] = {
      {{{"points", Json::array()}}, "The curve has no points"},
      {{{"points", {{{"tempF", 400}}}}}, "points: "},
      {{{"points", points({{400, 0}})}}, "The curve could not be written to the rig"},
  };
  for (const Row& row : rows) {
    const auto result = call(CMD_CURVE_APPLY, row.args);
    ASSERT_FALSE(result.ok()) << row.args;
    // Matches the start of the message only, so the "points: " row does not depend on the detail
    // that follows.
    EXPECT_EQ(result.error().rfind(row.error, 0), 0u) << result.error();
  }
}

// The points are valid and the rig is linked, so heating is the only reason left for the refusal.
TEST_F(CurveCommandsTest, ApplyIsRefusedWhileTheRigHeatsAsScriptsAreRefused) {
  linkWithSettings(rig::testing::QA_FIRMWARE, rig::testing::A9{.heating = true});
  const auto result = call(CMD_CURVE_APPLY, {{"points", points({{400, 0}, {450, 10}})}});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), automation::HEATING_LOCK_TEXT);
  EXPECT_TRUE(bridge.writtenFrames().empty());
}

TEST_F(CurveCommandsTest, KeepsTheWorkingCurveAndTheLocksForThePage) {
  auto empty = call(CMD_CURVE_GET);
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(*empty, Json({{"workingCurve", nullptr}, {"locks", Json::object()}}));

  ASSERT_TRUE(call(CMD_CURVE_SAVE_WORKING, {{"points", points({{410, 0}, {460, 20}})}}).ok());
  // Setting a lock returns the whole lock map, keyed by the profile number as a string.
  auto locks = call(CMD_CURVE_SET_LOCK, {{"profile", 4}, {"locked", true}});
  ASSERT_TRUE(locks.ok());
  EXPECT_EQ(*locks, Json({{"4", true}}));
  // Profile 0 and points that are plain numbers are both refused; the read below shows that
  // neither attempt changed what was kept.
  EXPECT_FALSE(call(CMD_CURVE_SET_LOCK, {{"profile", 0}, {"locked", true}}).ok());
  EXPECT_FALSE(call(CMD_CURVE_SAVE_WORKING, {{"points", {1, 2}}}).ok());

  auto kept = call(CMD_CURVE_GET);
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(*kept,
            Json({{"workingCurve", points({{410, 0}, {460, 20}})}, {"locks", {{"4", true}}}}));
  EXPECT_TRUE(bridge.writtenFrames().empty()) << "keeping a curve never writes to the rig";
}

TEST_F(CurveCommandsTest, OpeningThePanelRemovesTheCollapsedFlag) {
  prefs.values[CURVE_COLLAPSED_KEY] = "1";
  ASSERT_TRUE(call(CMD_CURVE_OPENED).ok());
  // The key itself must be gone, not merely set to another value.
  EXPECT_FALSE(prefs.values.contains(CURVE_COLLAPSED_KEY));
}

}  // namespace
}  // namespace trovik::app
