/*
 * Runs runRigCommand() against a fake rig and checks two things for each case: the answer, which
 * is either a JSON object or one exact refusal text, and the exact list of rig calls made on the
 * way. Each table row gets a fresh FakeContext, lets its setup bend a ready, idle rig into the
 * state it needs, then runs the command to completion on a virtual clock. Since the fake rig
 * records its calls as text, a refusal that still reached the rig or a repeat that sent something
 * fails the comparison. A separate test at the end covers the "already" mark, which the table does
 * not look at.
 */
#include "automation/rig_command_set.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/virtual_clock.h"
#include "tests/automation/fake_rig_actions.h"
#include "tests/support/run_task.h"

namespace trovik::automation {
namespace {

// A connected rig on quick-adjust firmware, idle on profile 1 (Steady), with profile 3 on
// Custom.
rig::RigState readyRig() {
  // The state passes the common checks, so a row that wants a refusal has to break just the one
  // field it is about.
  rig::RigState s;
  s.connected = true;
  s.deviceType = rig::DeviceType::Switch2;
  // Anything above zero will do here; the "no status yet" row sets it to 0 and expects the rig to
  // count as still connecting.
  s.a9ReceivedCount = 3;
  s.profile = 1;
  // Mode of the active profile, kept equal to the entry for profile 1 below. The "active on
  // Custom" row changes this field alone and is refused, so for the active profile this value
  // decides and not profileModes.
  s.heatMode = 161;
  // Profiles 4 and 5 have no entry on purpose of range: commands on them are still accepted, as
  // the set_profile 4 and set_mode on 5 rows show.
  s.profileModes = {{1, 161}, {2, 177}, {3, 241}};
  s.profileTemps = {{1, 480}, {2, 500}, {3, 450}};
  // Sits right on the accepted side for quick adjust: 261202 passes and 261201 is refused. It also
  // has the seasonal light modes, such as Redrum, that the row with 260928 loses from its list.
  s.linkFirmware = "SW2-261202";
  // The add_time row with sessionExtend 6 reaches this number and is refused, so the limit counts
  // as used up when the two are equal.
  s.maxExtensions = 6;
  return s;
}

// Turns the idle state into a running session. The countdown of 30 is below the 80 second limit of
// add_time, so a row that needs another value must set it after this call, or it is overwritten.
void heating(rig::RigState& s) {
  s.heating = true;
  s.countdown = 30;
}

// Hands the command its view of the rig through the interface while leaving the fields open to the
// test. A setup writes them before the run, and the test reads rig.calls from the same object
// afterwards, so the context must outlive the command.
class FakeContext final : public CommandContext {
 public:
  const rig::RigState& state() const override { return rigState; }
  bool stealth() const override { return stealthOn; }
  bool cleaning() const override { return cleaningOn; }
  std::map<int, int> holdDurations() const override { return holds; }
  ProfileNames profileNames() const override { return names; }
  RigActions& actions() override { return rig; }

  rig::RigState rigState = readyRig();
  // Stealth and cleaning come from the context and not from RigState. Stealth turns start into
  // stealthFire() and makes set_brightness refuse; cleaning makes start refuse.
  bool stealthOn = false;
  bool cleaningOn = false;
  std::map<int, int> holds;
  ProfileNames names;
  testing::FakeRigActions rig;
};

// One table row. The refusal and the calls are not exclusive: when the rig itself turns a command
// down, the row holds both the text "The rig didn't take it." and the call that was tried.
struct Case {
  // Also becomes the test's name, with punctuation turned into underscores, so two titles must
  // differ in more than punctuation.
  const char* title;
  std::function<void(FakeContext&)> setup;
  const char* action;
  // A bare {} makes a null Json, not an empty object. Numbers are judged by value: 420.0 passes as
  // 420 and 1.0 as profile 1, while 420.5 and the text "420" are refused.
  Json args;
  // Either a refusal text, or the rig calls made (refusal empty).
  std::string refusal;
  // Compared in order. For set_hold_time the hold duration is recorded before the rig is asked, so
  // updateHoldDuration stays in the list even when setHoldTime fails.
  std::vector<std::string> calls;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failing row would be printed as raw bytes instead of its title.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.title;
}

class RunRigCommand : public ::testing::TestWithParam<Case> {};

// The row's refusal text picks the branch: empty means the command must succeed. The ASSERT lines
// stop the test before error() or the value is read from a result of the wrong kind.
TEST_P(RunRigCommand, RefusesOrActsLikeTheControls) {
  const Case& c = GetParam();
  FakeContext context;
  // Calling an empty std::function throws, so a row may leave its setup out.
  if (c.setup) c.setup(context);
  VirtualClock clock;
  Checked<Json> r = testing::runToCompletion(clock, runRigCommand(c.action, c.args, context));
  if (!c.refusal.empty()) {
    ASSERT_FALSE(r.ok()) << "expected a refusal";
    EXPECT_EQ(r.error().message, c.refusal);
  } else {
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_TRUE(r->is_object());
  }
  // Checked for refused rows too. Their empty list is what proves that the refusal came before
  // anything was sent.
  EXPECT_EQ(context.rig.calls, c.calls);
}

const auto none = [](FakeContext&) {};
// A running session locks set_profile, while set_haptic still goes through. A second start is no
// error either: it succeeds with no calls.
const auto firing = [](FakeContext& c) { heating(c.rigState); };

// Limits are probed at or just past their edge, such as 299 for a temperature that starts at 300.
// With no profile, or with the active one named, a command uses the active call,
// setTemperature(420); another profile gets setProfileTemperature(2,650). The curve check works on
// the slope between neighbours: 400 to 500 in 5 s is 100 / 5 = 20.0°F/s, above the limit of 10,
// while 400 to 450 in 15 s is about 3.3 and passes.
INSTANTIATE_TEST_SUITE_P(
    Commands, RunRigCommand,
    ::testing::Values(
        // Common checks, in order.
        Case{"no rig",
             [](FakeContext& c) {
               // Three refusals apply at once here: no connection, cleaning and an unknown action.
               // Getting the connection text pins that check as the first of them.
               c.rigState.connected = false;
               c.cleaningOn = true;
             },
             "nonsense",
             {},
             "No rig connected.",
             {}},
        Case{"still connecting: no status yet",
             [](FakeContext& c) { c.rigState.a9ReceivedCount = 0; },
             "start",
             {},
             "The rig is still connecting.",
             {}},
        Case{"still connecting: no profile",
             [](FakeContext& c) { c.rigState.profile = 0; },
             "start",
             {},
             "The rig is still connecting.",
             {}},
        Case{"cleaning",
             [](FakeContext& c) { c.cleaningOn = true; },
             "start",
             {},
             "Cleaning assist is running.",
             {}},
        Case{"locked while firing",
             firing,
             "set_profile",
             {{"profile", 2}},
             "The rig is firing. Temps, modes, curves, hold time and profile are locked until "
             "the session ends.",
             {}},
        Case{"unknown action", none, "warp", {}, "Unknown action \"warp\".", {}},
        // start / stop
        Case{"start", none, "start", {}, "", {"startHeat()"}},
        Case{"start in stealth",
             [](FakeContext& c) { c.stealthOn = true; },
             "start",
             {},
             "",
             {"stealthFire()"}},
        Case{"start while firing sends nothing", firing, "start", {}, "", {}},
        Case{"stop", firing, "stop", {}, "", {"stopHeat()"}},
        Case{"stop while idle sends nothing", none, "stop", {}, "", {}},
        // add_time
        Case{"add_time idle", none, "add_time", {}, "Not heating.", {}},
        Case{"add_time at the most",
             [](FakeContext& c) {
               heating(c.rigState);
               // Equal to maxExtensions in readyRig(), so no extension is left although the
               // session is still running.
               c.rigState.sessionExtend = 6;
             },
             "add_time",
             {},
             "This session is already at the most time the rig allows.",
             {}},
        Case{"add_time max reached",
             [](FakeContext& c) {
               heating(c.rigState);
               // Enough for a refusal by itself: sessionExtend is untouched here, so the command
               // must look at both fields.
               c.rigState.sessionMaxReached = true;
             },
             "add_time",
             {},
             "This session is already at the most time the rig allows.",
             {}},
        Case{"add_time too early",
             [](FakeContext& c) {
               heating(c.rigState);
               // One second above the limit. Together with the row below, which passes at 80, it
               // fixes the limit as inclusive.
               c.rigState.countdown = 81;
             },
             "add_time",
             {},
             "+10 is available once 80 seconds or less are left.",
             {}},
        Case{"add_time",
             [](FakeContext& c) {
               heating(c.rigState);
               // The highest countdown at which +10 is accepted.
               c.rigState.countdown = 80;
             },
             "add_time",
             {},
             "",
             {"addTime()"}},
        // quick_adjust
        Case{"quick_adjust bad direction",
             firing,
             "quick_adjust",
             {{"direction", "UP"}},
             "direction must be \"up\" or \"down\"",
             {}},
        Case{"quick_adjust idle",
             none,
             "quick_adjust",
             {{"direction", "up"}},
             "Not heating. Quick adjust only works mid-session; use set_temperature otherwise.",
             {}},
        Case{"quick_adjust old firmware",
             [](FakeContext& c) {
               heating(c.rigState);
               // One below the firmware in readyRig(). The session is running, so the firmware is
               // the sole reason left to refuse.
               c.rigState.linkFirmware = "SW2-261201";
             },
             "quick_adjust",
             {{"direction", "up"}},
             "This rig's firmware doesn't have quick adjust. Update it in the Dr. Dabber app.",
             {}},
        Case{"quick_adjust past plus 50",
             [](FakeContext& c) {
               heating(c.rigState);
               // Already on the upper bound, so another step up is refused before nudgeTemp is
               // called.
               c.rigState.tempOffset = 50;
             },
             "quick_adjust",
             {{"direction", "up"}},
             "This session is already +50°F, the most the rig allows.",
             {}},
        Case{"quick_adjust past minus 50",
             [](FakeContext& c) {
               heating(c.rigState);
               // The lower bound mirrors the upper one: at -50 a step down is refused without a
               // call.
               c.rigState.tempOffset = -50;
             },
             "quick_adjust",
             {{"direction", "down"}},
             "This session is already -50°F, the most the rig allows.",
             {}},
        Case{"quick_adjust 45 to 50",
             [](FakeContext& c) {
               heating(c.rigState);
               // Below the bound, so the step that lands on +50 is still allowed. The 1 passed to
               // nudgeTemp is a direction, with -1 for down, and not a number of degrees.
               c.rigState.tempOffset = 45;
             },
             "quick_adjust",
             {{"direction", "up"}},
             "",
             {"nudgeTemp(1)"}},
        Case{"quick_adjust not taken",
             [](FakeContext& c) {
               heating(c.rigState);
               // Makes the fake rig report failure. The call is recorded all the same, which is
               // why this row expects a refusal and a call together.
               c.rig.result = false;
             },
             "quick_adjust",
             {{"direction", "down"}},
             "The rig didn't take it.",
             {"nudgeTemp(-1)"}},
        // set_profile
        Case{"set_profile", none, "set_profile", {{"profile", 4}}, "", {"setProfile(4)"}},
        Case{"set_profile same sends nothing", none, "set_profile", {{"profile", 1.0}}, "", {}},
        Case{"set_profile 6",
             none,
             "set_profile",
             {{"profile", 6}},
             "profile must be a whole number from 1 to 5",
             {}},
        // set_temperature
        Case{"set_temperature 420.0",
             none,
             "set_temperature",
             {{"temp", 420.0}},
             "",
             {"setTemperature(420)"}},
        Case{"set_temperature 420.5",
             none,
             "set_temperature",
             {{"temp", 420.5}},
             "temp must be a whole number from 300 to 650",
             {}},
        Case{"set_temperature 299",
             none,
             "set_temperature",
             {{"temp", 299}},
             "temp must be a whole number from 300 to 650",
             {}},
        Case{"set_temperature text",
             none,
             "set_temperature",
             {{"temp", "420"}},
             "temp must be a whole number from 300 to 650",
             {}},
        Case{"set_temperature other profile",
             none,
             "set_temperature",
             {{"temp", 650}, {"profile", 2}},
             "",
             {"setProfileTemperature(2,650)"}},
        Case{"set_temperature other profile on Custom",
             none,
             "set_temperature",
             {{"temp", 420}, {"profile", 3}},
             "Profile 3 is on Custom, where the curve sets the temperature.",
             {}},
        Case{"set_temperature active on Custom",
             [](FakeContext& c) { c.rigState.heatMode = 241; },
             "set_temperature",
             {{"temp", 420}, {"profile", 1}},
             "This profile is on Custom, where the curve sets the temperature.",
             {}},
        Case{"set_temperature not taken",
             [](FakeContext& c) { c.rig.result = false; },
             "set_temperature",
             {{"temp", 420}, {"profile", 2}},
             "The rig didn't take it.",
             {"setProfileTemperature(2,420)"}},
        Case{"set_temperature bad profile",
             none,
             "set_temperature",
             {{"temp", 420}, {"profile", 0}},
             "profile must be a whole number from 1 to 5",
             {}},
        // set_mode
        Case{"set_mode Valley", none, "set_mode", {{"mode", "Valley"}}, "", {"setHeatMode(209)"}},
        Case{"set_mode VALLEY", none, "set_mode", {{"mode", "VALLEY"}}, "", {"setHeatMode(209)"}},
        Case{"set_mode val-ley", none, "set_mode", {{"mode", "val-ley"}}, "", {"setHeatMode(209)"}},
        Case{"set_mode 209 on profile 2",
             none,
             "set_mode",
             {{"mode", 209}, {"profile", 2}},
             "",
             {"setProfileMode(2,209)"}},
        Case{"set_mode warm",
             none,
             "set_mode",
             {{"mode", "warm"}},
             "mode must be one of: steady, ascent, descent, valley, hill, custom",
             {}},
        Case{"set_mode 210",
             none,
             "set_mode",
             {{"mode", 210}},
             "mode must be one of: steady, ascent, descent, valley, hill, custom",
             {}},
        Case{"set_mode not taken",
             [](FakeContext& c) { c.rig.result = false; },
             "set_mode",
             {{"mode", "hill"}, {"profile", 5}},
             "The rig didn't take it.",
             {"setProfileMode(5,225)"}},
        // set_hold_time
        Case{"set_hold_time",
             none,
             "set_hold_time",
             {{"seconds", 45}},
             "",
             {"updateHoldDuration(1,45)", "setHoldTime(45,1)"}},
        Case{"set_hold_time kept though refused",
             [](FakeContext& c) { c.rig.result = false; },
             "set_hold_time",
             {{"seconds", 90}, {"profile", 4}},
             "The rig didn't take it.",
             {"updateHoldDuration(4,90)", "setHoldTime(90,4)"}},
        Case{"set_hold_time 14",
             none,
             "set_hold_time",
             {{"seconds", 14}},
             "seconds must be a whole number from 15 to 90",
             {}},
        // set_curve
        Case{"set_curve",
             none,
             "set_curve",
             {{"points", {{{"temp", 400}, {"time", 0}}, {{"temp", 450}, {"time", 15}}}}},
             "",
             {"setCustomCurve(400@0 450@15)"}},
        Case{"set_curve other profile",
             none,
             "set_curve",
             {{"points", {{{"temp", 400}, {"time", 0}}, {{"temp", 450}, {"time", 15}}}},
              {"profile", 3}},
             "",
             {"setProfileCustomCurve(3,400@0 450@15)"}},
        Case{"set_curve too steep",
             none,
             "set_curve",
             {{"points", {{{"temp", 400}, {"time", 0}}, {{"temp", 500}, {"time", 5}}}}},
             "point 1 to 2 rises 20.0°F/s; the heater can do 10°F/s",
             {}},
        // set_light_mode
        Case{"set_light_mode by name",
             none,
             "set_light_mode",
             {{"mode", "deck-the-halls"}},
             "",
             {"setLightMode(19)"}},
        Case{"set_light_mode by value",
             none,
             "set_light_mode",
             {{"mode", 3}},
             "",
             {"setLightMode(3)"}},
        Case{"set_light_mode stealth by name",
             none,
             "set_light_mode",
             {{"mode", "stealth"}},
             "",
             {"setLightMode(0)"}},
        Case{"set_light_mode unknown value 21",
             none,
             "set_light_mode",
             {{"mode", 21}},
             "Unknown light mode for this rig. Try: Stealth, Calm, Purple, Blue, Cyan, Green, "
             "Yellow, Orange, Red, Pink, Candy Cane, Deck The Halls, Poinsettia, Icicles, "
             "Sleigh Bells, Wintergreen, Candy Corn, Redrum, Skull & Bones, Witches Brew, "
             "Jack-O-Lantern, Cali Sunset, Purple Haze, Northern Lights, Vegas Nights, Blue "
             "Dream, Strawberry Cough, Florida Groves, Lime Light, Blue Cheese, Golden Goat, "
             "Grape Ape, Miami Vice, Purple Urkle",
             {}},
        Case{"set_light_mode Halloween without firmware",
             [](FakeContext& c) { c.rigState.linkFirmware = "SW2-260928"; },
             "set_light_mode",
             {{"mode", "Redrum"}},
             "Unknown light mode for this rig. Try: Stealth, Calm, Purple, Blue, Cyan, Green, "
             "Yellow, Orange, Red, Pink, Cali Sunset, Purple Haze, Northern Lights, Vegas "
             "Nights, Blue Dream, Strawberry Cough, Florida Groves, Lime Light, Blue Cheese, "
             "Golden Goat, Grape Ape, Miami Vice, Purple Urkle",
             {}},
        // set_brightness, set_stealth, set_haptic, set_auto_off
        Case{"set_brightness", none, "set_brightness", {{"value", 0}}, "", {"setBrightness(0)"}},
        Case{"set_brightness in stealth",
             [](FakeContext& c) { c.stealthOn = true; },
             "set_brightness",
             {{"value", 50}},
             "Brightness is locked while Advanced Stealth is on.",
             {}},
        Case{"set_brightness 101",
             none,
             "set_brightness",
             {{"value", 101}},
             "value must be a whole number from 0 to 100",
             {}},
        Case{"set_stealth", none, "set_stealth", {{"enabled", true}}, "", {"setStealth(true)"}},
        Case{"set_stealth not boolean",
             none,
             "set_stealth",
             {{"enabled", 1}},
             "enabled must be true or false",
             {}},
        Case{"set_haptic", firing, "set_haptic", {{"enabled", false}}, "", {"setHaptic(false)"}},
        Case{"set_haptic missing",
             none,
             "set_haptic",
             Json::array(),
             "enabled must be true or false",
             {}},
        Case{"set_auto_off", none, "set_auto_off", {{"minutes", 0}}, "", {"setAutoShutOff(0)"}},
        Case{"set_auto_off 61",
             none,
             "set_auto_off",
             {{"minutes", 61}},
             "minutes must be a whole number from 0 to 60",
             {}}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in these names, and they must be
      // unique within the suite. "set_temperature 420.5" becomes "set_temperature_420_5".
      std::string n = info.param.title;
      // The cast in the loop matters because std::isalnum is undefined for negative values, which
      // a plain char can hold for bytes outside ASCII.
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

// A stop on an idle rig succeeds without a call, so the mark is the caller's sign that nothing was
// done. A start that really heats must not carry it.
TEST(RigCommandSet, AlreadyIsAddedOnlyWhenNothingWasDone) {
  VirtualClock clock;
  FakeContext context;
  Checked<Json> stop = testing::runToCompletion(clock, runRigCommand("stop", {}, context));
  ASSERT_TRUE(stop.ok());
  // value() falls back to false when the key is absent, so a missing mark fails this check instead
  // of throwing.
  EXPECT_EQ(stop->value("already", false), true);
  // "already" sorts before "connected", so this holds only while the object keeps insertion order
  // and the mark is added after the rig's state.
  EXPECT_EQ(stop->items().begin().key(), "connected");
  // The stop sent nothing, so the same context is still idle and this start has work to do.
  Checked<Json> start = testing::runToCompletion(clock, runRigCommand("start", {}, context));
  EXPECT_FALSE(start->contains("already"));
}

}  // namespace
}  // namespace trovik::automation
