/*
 * Checks what automation commands leave behind after passing through the command context: frames
 * written to the bridge, kept hold durations, the stealth flag, or a refusal message. A command is
 * named by a string with JSON arguments, and its reply is either JSON or an error. Most tests link
 * a rig first, since without one the command is refused before a write.
 */
#include "app/controller/rig_command_context.h"

#include <gtest/gtest.h>

#include "automation/rig_command_set.h"
#include "tests/rig/rig_service_fixture.h"

namespace trovik::app {
namespace {

using automation::Checked;
using rig::testing::A9;
using rig::testing::B9_HEAT;
using rig::testing::B9_OFFSET;
using rig::testing::OLD_FIRMWARE;

// Commands from the automation channels run through the real RigService against the fake
// bridge: what reaches the rig is the frames the buttons would send.
class RigCommandContextTest : public rig::testing::RigServiceTest {
 protected:
  // The base SetUp must come first because the context is bound to the service it creates. The
  // stealth hooks read and write stealthOn, so a change made by a command is seen by the next one.
  void SetUp() override {
    RigServiceTest::SetUp();  // creates the service
    context = std::make_unique<RigCommandContext>(
        *service, holds,
        RigCommandContext::Hooks{[this] { return stealthOn; }, [this](bool on) { stealthOn = on; },
                                 [] { return false; }, [] { return automation::ProfileNames(); }});
  }

  Checked<Json> command(const std::string& action, Json args) {
    return run(automation::runRigCommand(action, std::move(args), *context));
  }

  HoldDurations holds{prefs, clock};
  bool stealthOn = false;
  std::unique_ptr<RigCommandContext> context;
};

// 420 °F is about 215.6 °C, and the frame carries 215, so the Celsius value is not rounded up.
TEST_F(RigCommandContextTest, SetTemperatureWritesTheActiveProfilesFrame) {
  linkWithSettings();
  Checked<Json> r = command("set_temperature", {{"temp", 420}});
  ASSERT_TRUE(r.ok()) << r.error().message;
  // B3: profile 1, 420 °F (0x01A4) and 215 °C (0x00D7).
  EXPECT_EQ(frames(0xB3),
            (std::vector<rig::Bytes>{{0xB3, 0x08, 0x01, 0x01, 0xA4, 0x00, 0xD7, 0xB3}}));
  EXPECT_EQ((*r)["target_temp"], 420);
}

TEST_F(RigCommandContextTest, StartSendsTheHeatFlagAndStopClearsIt) {
  linkWithSettings();
  ASSERT_TRUE(command("start", Json::object()).ok());
  ASSERT_FALSE(frames(0xB9).empty());
  EXPECT_EQ(frames(0xB9).back()[B9_HEAT], 0xAA);
  // Starting a rig that is already heating is a success marked "already", not an error.
  EXPECT_EQ(command("start", Json::object())->value("already", false), true);
  ASSERT_TRUE(command("stop", Json::object()).ok());
  EXPECT_EQ(frames(0xB9).back()[B9_HEAT], 0x00);
}

// The named profile is used rather than the active one. In the frame, 0x02 is the profile and
// 0x002D is 45 seconds.
TEST_F(RigCommandContextTest, HoldTimeIsKeptAsTheUsersDurationAndWritten) {
  linkWithSettings();
  ASSERT_TRUE(command("set_hold_time", {{"seconds", 45}, {"profile", 2}}).ok());
  EXPECT_EQ(holds.valueFor(2), 45);
  EXPECT_EQ(frames(0xB7), (std::vector<rig::Bytes>{{0xB7, 0x06, 0x02, 0x00, 0x2D, 0xB7}}));
}

TEST_F(RigCommandContextTest, QuickAdjustNeedsItsFirmware) {
  linkWithSettings(OLD_FIRMWARE);
  ASSERT_TRUE(command("start", Json::object()).ok());
  // The rig is reported as firing with 30 seconds left, so the refusal checked below is the one
  // about firmware and not one about an idle rig.
  A9 firing;
  firing.heating = true;
  firing.countdown = 30;
  report(firing);
  Checked<Json> r = command("quick_adjust", {{"direction", "up"}});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message,
            "This rig's firmware doesn't have quick adjust. Update it in the Dr. Dabber app.");
  EXPECT_EQ((*command("stop", Json::object()))["temp_offset"], nullptr);
}

// The lock follows from the hook: the first command sets stealthOn, and the brightness command
// then finds it on.
TEST_F(RigCommandContextTest, StealthSwitchGoesThroughTheHookAndLocksBrightness) {
  linkWithSettings();
  ASSERT_TRUE(command("set_stealth", {{"enabled", true}}).ok());
  EXPECT_TRUE(stealthOn);
  Checked<Json> r = command("set_brightness", {{"value", 50}});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "Brightness is locked while Advanced Stealth is on.");
}

// No link is made here, so the command has to fail before any write reaches the bridge.
TEST_F(RigCommandContextTest, NothingIsWrittenWithoutARig) {
  Checked<Json> r = command("set_light_mode", {{"mode", "Grape Ape"}});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "No rig connected.");
  EXPECT_EQ(bridge.count(ble::CMD_WRITE), 0u);
}

}  // namespace
}  // namespace trovik::app
