#include <gtest/gtest.h>

#include "app/controller/controller_model.h"
#include "app/page_contract.h"
#include "rig/conversions.h"
#include "tests/rig/rig_service_fixture.h"

namespace trovik::app {
namespace {

using namespace std::chrono_literals;

// The controller model on the real rig service, checked by the frames that reach the bridge.
class ControllerOnRigService : public rig::testing::RigServiceTest {
 protected:
  void SetUp() override {
    RigServiceTest::SetUp();  // creates the service
    holds.load();
    controls = std::make_unique<RigServiceControls>(*service);
    model =
        std::make_unique<ControllerModel>(clock, *controls, holds, table, ControllerModel::Hooks{});
    service->setStateCallback(
        [this](const rig::RigStatePatch& p) { model->onPatch(p, service->getState()); });
    addControllerCommands(table, *model);
    linkWithSettings();
    clock.advance(1s);
    bridge.calls.clear();
  }
  // The service outlives the model: it must not call into it once the model is gone.
  void TearDown() override { service->setStateCallback({}); }
  CommandResult call(const char* name, Json args = Json::object()) {
    return trovik::testing::runToCompletion(clock, table.invoke(name, std::move(args)));
  }

  HoldDurations holds{prefs, clock};
  CommandTable table;
  std::unique_ptr<RigServiceControls> controls;
  std::unique_ptr<ControllerModel> model;
};

TEST_F(ControllerOnRigService, ASliderDragSendsOneHoldTimeFrame400MsAfterTheLastMove) {
  for (int s : {40, 55, 70}) {
    ASSERT_TRUE(call(CMD_HOLD_SLIDE, {{"seconds", s}}).ok());
    clock.advance(100ms);
  }
  EXPECT_TRUE(frames(0xB7).empty());
  clock.advance(300ms);
  ASSERT_EQ(frames(0xB7).size(), 1u);
  EXPECT_EQ(state().profileHoldTimes.at(1), 70);
}

TEST_F(ControllerOnRigService, ChoosingCelsiusOnQuickAdjustFirmwareSetsTheRigsUnit) {
  EXPECT_EQ(*call(CMD_DISPLAY_UNIT_SET, {{"unit", "C"}}), Json(true));
  ASSERT_FALSE(frames(0xB9).empty());
  EXPECT_EQ(frames(0xB9).back()[rig::testing::B9_UNIT], rig::UNIT_CODE_C);
  EXPECT_EQ(model->displayUnit(), rig::TempUnit::C);
}

}  // namespace
}  // namespace trovik::app
