/*
 * Drives the controller model through its command table, with a recording rig in place of hardware
 * and a virtual clock in place of real time. A command goes in by name with JSON arguments, and
 * its effects are read from three places: the returned result, the texts of the calls the rig
 * recorded, and the events the table published. Patches applied to the rig come back to the model
 * through the rig's listener, so a rig change shows up in the next state event. Table-driven tests
 * build a new fixture for each row, so recorded calls and hold durations cannot leak between rows.
 */
#include "app/controller/controller_model.h"

#include <gtest/gtest.h>

#include "app/page_contract.h"
#include "tests/app/fake_controller_rig.h"
#include "tests/support/memory_preference_store.h"

using namespace std::chrono_literals;

namespace trovik::app {
namespace {

// Members are built in declaration order, so the model must stay below the clock, rig, holds and
// table it is handed. Its stealth hook reads the flag on each call, which lets a test flip the
// flag after construction.
struct ControllerModelFixture {
  ControllerModelFixture() {
    holds.load();
    // Installed before the link patch is applied; otherwise the model would never hear that a rig
    // is connected on profile 2.
    rig.listener = [this](const rig::RigStatePatch& p, const rig::RigState& s) {
      model.onPatch(p, s);
    };
    addControllerCommands(table, model);
    rig::RigStatePatch link;
    link.connected = true;
    // Profile 2 is the active one in these tests, which is why expected hold-time calls end in
    // ",2" unless a test switches profile.
    link.profile = 2;
    link.a9ReceivedCount = 1;
    rig.apply(link);
    // Linking with a known profile can itself queue a hold-time send. It has to run before the
    // logs are cleared, or it would appear among the calls of the first command under test.
    clock.runDue();
    rig.calls.clear();
    events.clear();
  }

  // Runs a command to its end without real waiting by jumping the clock from one deadline to the
  // next. A negative deadline means no timer is left, so a stuck task ends the loop and fails the
  // check below instead of spinning. Virtual time may therefore have moved on when this returns.
  CommandResult call(const char* name, Json args = Json::object()) {
    Task<CommandResult> t = table.invoke(name, std::move(args));
    t.start();
    while (!t.done() && clock.nextDeadline() >= 0) clock.advanceTo(clock.nextDeadline());
    EXPECT_TRUE(t.done()) << name;
    clock.runDue();  // sends deferred to the next loop turn
    return t.result();
  }
  // Keeps publishing order, so back() is the newest payload; callers that use back() rely on at
  // least one event having been published.
  std::vector<Json> payloadsOf(const std::string& event) const {
    std::vector<Json> out;
    for (const auto& [e, p] : events)
      if (e == event) out.push_back(p);
    return out;
  }

  VirtualClock clock;
  testing::MemoryPreferenceStore prefs;
  testing::FakeControllerRig rig{clock};
  HoldDurations holds{prefs, clock};
  CommandTable table;
  bool stealth = false;
  ControllerModel model{clock, rig, holds, table, {.stealth = [this] { return stealth; }}};
  std::vector<std::pair<std::string, Json>> events;
  // Declared after events, so it is destroyed before the vector its callback appends to.
  Subscription all =
      table.listenAll([this](const std::string& e, const Json& p) { events.emplace_back(e, p); });
};

// Every row checks the exact list of rig calls as well as the result, so a refused command must
// also have left the rig alone.
TEST(ControllerCommands, EachCommandCallsTheRigOperationItNames) {
  struct Row {
    const char* command;
    Json args;
    std::vector<std::string> calls;
    std::optional<std::string> error;
  };
  // Temperatures out of range are clamped and still sent (250 becomes 300, 700 becomes 650), while
  // a bad profile, heat mode or direction is an error. Choosing profile 3 gives two calls because
  // the model also sends that profile's hold time. The text "soon" is no number: the command
  // succeeds but sends nothing.
  const Row rows[] = {
      {CMD_RIG_SET_PROFILE, {{"profile", 3}}, {"setProfile(3)", "setHoldTime(30,3)"}, {}},
      {CMD_RIG_SET_PROFILE, {{"profile", 6}}, {}, "Profile must be 1-5"},
      {CMD_RIG_SET_TEMPERATURE, {{"tempF", 250}}, {"setTemperature(300)"}, {}},
      {CMD_RIG_SET_TEMPERATURE, {{"tempF", 700}}, {"setTemperature(650)"}, {}},
      {CMD_RIG_SET_TEMPERATURE, {{"tempF", 480}}, {"setTemperature(480)"}, {}},
      {CMD_RIG_SET_HEAT_MODE, {{"code", 209}}, {"setHeatMode(209)"}, {}},
      {CMD_RIG_SET_HEAT_MODE, {{"code", 200}}, {}, "Unknown heat mode 200"},
      {CMD_RIG_ADD_TIME, Json::object(), {"addTime()"}, {}},
      {CMD_RIG_NUDGE_TEMP, {{"direction", -1}}, {"nudgeTemp(-1)"}, {}},
      {CMD_RIG_NUDGE_TEMP, {{"direction", 5}}, {}, "Direction must be 1 or -1"},
      {CMD_HOLD_SET, {{"text", "120"}}, {"setHoldTime(90,2)"}, {}},
      {CMD_HOLD_SET, {{"text", "soon"}}, {}, {}},
      {CMD_DISPLAY_UNIT_SET, {{"unit", "C"}}, {}, {}},  // firmware without a rig unit
      {CMD_DISPLAY_UNIT_SET, {{"unit", "K"}}, {}, "Unit must be F or C"},
  };
  for (const Row& row : rows) {
    ControllerModelFixture f;
    const CommandResult r = f.call(row.command, row.args);
    EXPECT_EQ(f.rig.texts(), row.calls) << row.command << " " << row.args;
    if (row.error) {
      ASSERT_FALSE(r.ok()) << row.command;
      EXPECT_EQ(r.error(), *row.error);
    } else {
      EXPECT_TRUE(r.ok()) << row.command << ": " << (r.ok() ? "" : r.error());
    }
  }
}

// Heating is decided first: a hot rig gets stopHeat() whatever the stealth flag says, and the flag
// only picks between the two ways to start.
TEST(ControllerCommands, FireStopsAHeatingRigAndStartsWithStealthFireUnderAdvancedStealth) {
  struct Row {
    bool heating, stealth;
    const char* call;
  };
  const Row rows[] = {{false, false, "startHeat()"},
                      {false, true, "stealthFire()"},
                      {true, false, "stopHeat()"},
                      {true, true, "stopHeat()"}};
  for (const Row& row : rows) {
    ControllerModelFixture f;
    // Set on the record directly, with no patch to the model, so the outcome depends on the rig
    // state the command finds when it runs.
    f.rig.record.heating = row.heating;
    f.stealth = row.stealth;
    EXPECT_EQ(*f.call(CMD_RIG_FIRE), Json(true));
    EXPECT_EQ(f.rig.texts(), std::vector<std::string>{row.call});
  }
}

TEST(ControllerCommands, TheSliderSendsOnceAndThePageSeesTheNewHoldAtOnce) {
  ControllerModelFixture f;
  for (int s : {35, 50, 65}) {
    // The task is destroyed at the end of each pass, so the delayed send cannot live inside it and
    // has to be owned elsewhere.
    Task<CommandResult> t = f.table.invoke(CMD_HOLD_SLIDE, {{"seconds", s}});
    t.start();
    f.clock.advance(100ms);
  }
  // The page gets the new value while the rig has not been called yet.
  EXPECT_EQ(f.payloadsOf(EVENT_CONTROLLER_STATE).back()["holdSeconds"], 65);
  // The loop already left 100 ms after the last move, so this makes 399 ms, and the next
  // millisecond completes the 400 ms pause that releases the send.
  f.clock.advance(299ms);
  EXPECT_TRUE(f.rig.calls.empty());
  f.clock.advance(1ms);
  EXPECT_EQ(f.rig.texts(), std::vector<std::string>{"setHoldTime(65,2)"});
  EXPECT_EQ(f.payloadsOf(EVENT_CONTROLLER_STATE).back()["holdDurations"]["2"], 65);
}

// Walks one cleaning run from start through heating and countdown to a cancel, checking both the
// published phases and the two rig calls.
TEST(ControllerCommands, CleaningShowsItsPhasesAndTellsTheHub) {
  ControllerModelFixture f;
  EXPECT_EQ(*f.call(CMD_CLEANING_START), Json(true));
  EXPECT_TRUE(f.model.cleaning());
  EXPECT_EQ(f.payloadsOf(EVENT_CONTROLLER_STATE).back()["cleaning"]["phase"], "heating");
  rig::RigStatePatch hot;
  hot.temperature = 205;
  f.rig.apply(hot);
  // Ten seconds after the 205 reading the countdown shows 20, as a 30-second count begun by that
  // reading would.
  f.clock.advance(10s);
  EXPECT_EQ(f.payloadsOf(EVENT_CONTROLLER_STATE).back()["cleaning"]["countdown"], 20);
  EXPECT_EQ(*f.call(CMD_CLEANING_CANCEL), Json(nullptr));
  EXPECT_FALSE(f.model.cleaning());
  EXPECT_EQ(f.payloadsOf(EVENT_CONTROLLER_STATE).back()["cleaning"]["running"], false);
  EXPECT_EQ(f.rig.texts(), (std::vector<std::string>{"startClean()", "stopClean()"}));
}

// Once the rig reports a unit, the page's unit follows it, and choosing another one is written to
// the rig. Without a reported unit the same command succeeds with no rig call, as the command
// table test above shows.
TEST(ControllerCommands, TheDisplayUnitFollowsTheRigAndSetsItOnQuickAdjustFirmware) {
  ControllerModelFixture f;
  rig::RigStatePatch firmware;
  firmware.linkFirmware = std::optional<std::string>("SW2-261202-A");
  firmware.rigUnit = rig::TempUnit::C;
  f.rig.apply(firmware);
  EXPECT_EQ(f.payloadsOf(EVENT_CONTROLLER_STATE).back()["displayUnit"], "C");
  EXPECT_EQ(f.payloadsOf(EVENT_CONTROLLER_STATE).back()["view"]["quickAdjust"], true);
  EXPECT_EQ(*f.call(CMD_DISPLAY_UNIT_SET, {{"unit", "F"}}), Json(true));
  EXPECT_EQ(f.rig.texts(), std::vector<std::string>{"setRigUnit(F)"});
  EXPECT_EQ(f.payloadsOf(EVENT_CONTROLLER_STATE).back()["displayUnit"], "F");
}

// Round trip: slots 1 and 3 are exported, previewed as text, then imported with slot 3 redirected
// to slot 5.
TEST(ControllerCommands, ExportedCodeImportsBackIntoChosenSlotsWithProgress) {
  ControllerModelFixture f;
  // Filled in directly so that the export has data to read without adding any rig calls to the
  // log.
  f.rig.record.profileTemps = {{1, 480}, {3, 420}};
  f.rig.record.profileModes = {{1, 161}, {3, 193}};
  f.rig.record.profileHoldTimes = {{1, 30}, {3, 45}};
  const CommandResult code = f.call(CMD_SHARE_EXPORT, {{"slots", {1, 3}}});
  ASSERT_TRUE(code.ok());
  const CommandResult preview =
      f.call(CMD_SHARE_PREVIEW, {{"code", (*code)["code"]}, {"celsius", false}});
  EXPECT_EQ(*preview, (Json{{"error", nullptr},
                            {"profiles",
                             {{{"slot", 1}, {"detail", "480°F · Steady · 30s"}},
                              {{"slot", 3}, {"detail", "420°F · Descent · 45s"}}}}}));
  // Slot 3 holds 420, mode 193 and 45 s, so those values must appear in the calls for profile 5
  // below, and profile 3 must not be written.
  const Json targets = Json::array({{{"slot", 1}, {"target", 1}}, {{"slot", 3}, {"target", 5}}});
  EXPECT_EQ(*f.call(CMD_SHARE_IMPORT, {{"code", (*code)["code"]}, {"targets", targets}}),
            Json(true));
  EXPECT_EQ(f.rig.texts(),
            (std::vector<std::string>{"setProfileTemperature(1,480)", "setProfileMode(1,161)",
                                      "setHoldTime(30,1)", "setProfileTemperature(5,420)",
                                      "setProfileMode(5,193)", "setHoldTime(45,5)"}));
  const auto progress = f.payloadsOf(EVENT_SHARE_PROGRESS);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(
      progress.back(),
      (Json{
          {"importing", false}, {"finished", true}, {"done", 2}, {"total", 2}, {"text", "Done"}}));
  // An imported hold time also becomes the kept duration of the target profile, not just a value
  // sent to the rig.
  EXPECT_EQ(f.payloadsOf(EVENT_CONTROLLER_STATE).back()["holdDurations"]["5"], 45);

  // A new preview starts a new import: the finished one is cleared, so "Import" is offered.
  const CommandResult bad = f.call(CMD_SHARE_PREVIEW, {{"code", "nope"}, {"celsius", true}});
  EXPECT_EQ((*bad)["error"], "Invalid code — check it was copied correctly");
  const Json fresh{
      {"importing", false}, {"finished", false}, {"done", 0}, {"total", 0}, {"text", ""}};
  EXPECT_EQ(f.payloadsOf(EVENT_SHARE_PROGRESS).back(), fresh);
  // The full state carries the same share object as the progress event, so a page that asks for
  // the state sees the same import status.
  EXPECT_EQ((*f.call(CMD_CONTROLLER_GET_STATE))["share"], fresh);
}

// A successful write reports one text per step in writing order, with verification last.
TEST(ControllerCommands, ProfileWriteReportsProgressAndItsOutcome) {
  ControllerModelFixture f;
  const Json args{
      {"profile", 4},
      {"tempF", 500},
      {"mode", 241},
      {"holdSeconds", 40},
      {"curve", {{{"tempF", 400}, {"timeSecs", 0}}, {{"tempF", 450}, {"timeSecs", 10}}}}};
  EXPECT_EQ(*f.call(CMD_PROFILE_WRITE_VERIFY, args), Json(true));
  std::vector<std::string> texts;
  for (const Json& p : f.payloadsOf(EVENT_PROFILE_PROGRESS)) texts.push_back(p["text"]);
  EXPECT_EQ(texts,
            (std::vector<std::string>{"Writing profile 4 temp...", "Writing profile 4 mode...",
                                      "Writing profile 4 hold time...",
                                      "Writing profile 4 curve...", "Verifying profile 4..."}));
  // With the mode write refused, the command still completes normally but its value is false, so
  // callers must look at the value and not only at ok().
  f.rig.refuse["setProfileMode"] = true;
  EXPECT_EQ(*f.call(CMD_PROFILE_WRITE_VERIFY, args), Json(false));
}

// The first fire starts heating and the second stops it, because the rig is then hot; only that
// stop counts as a finished session.
TEST(ControllerModel, ReportsEachSessionThatEndsWhileConnected) {
  ControllerModelFixture f;
  int finished = 0;
  f.model.setSessionFinishedListener([&] { ++finished; });
  EXPECT_EQ(*f.call(CMD_RIG_FIRE), Json(true));
  EXPECT_EQ(*f.call(CMD_RIG_FIRE), Json(true));
  EXPECT_EQ(finished, 1);
}

}  // namespace
}  // namespace trovik::app
