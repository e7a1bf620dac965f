/*
 * Checks the helpers that sit between an automation command and the rig: argument and curve
 * validation, name folding, the wording of rates and activities, and the JSON status snapshot.
 * Most tests walk a table of rows, pass each row to one function and compare the returned text in
 * full, so the exact wording of refusals and phrases is part of the contract. The tests share no
 * state and need no clock or rig, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "automation/activity.h"
#include "automation/command_args.h"
#include "automation/curve_validation.h"
#include "automation/status_snapshot.h"

namespace trovik::automation {
namespace {

// What counts is the value, not how the JSON spells it: 420.0 passes as a whole number, while the
// text "420" and the boolean true are refused. 1e300 is whole too but far too large for an int, so
// it has to be refused rather than converted. Both ends of the range are accepted.
TEST(RequireWholeNumber, AcceptsIntegralNumbersInRangeOnly) {
  struct Row {
    Json value;
    bool ok;
  };
  const Row rows[] = {{420, true},    {420.0, true},    {300, true},    {650, true},
                      {420.5, false}, {299, false},     {651, false},   {"420", false},
                      {true, false},  {nullptr, false}, {1e300, false}, {-0.0, false}};
  for (const Row& row : rows) {
    Checked<int> r = requireWholeNumber(&row.value, 300, 650, "temp");
    EXPECT_EQ(r.ok(), row.ok) << row.value.dump();
    if (!r.ok()) {
      EXPECT_EQ(r.error().message, "temp must be a whole number from 300 to 650");
    }
  }
  // A null pointer is refused like a JSON null, so a caller may pass on the result of a failed
  // lookup unchecked.
  EXPECT_FALSE(requireWholeNumber(nullptr, 0, 1, "x").ok());
}

// Letters outside a to z are dropped, not folded to a plain letter: "Éclair" loses its first
// letter and becomes "clair". Spellings that differ only in case, spaces or punctuation end up
// equal.
TEST(NormalizeName, KeepsLowerCaseLettersAndDigits) {
  EXPECT_EQ(normalizeName("Deck The Halls"), "deckthehalls");
  EXPECT_EQ(normalizeName("deck-the-halls"), "deckthehalls");
  EXPECT_EQ(normalizeName("Skull & Bones"), "skullbones");
  EXPECT_EQ(normalizeName("Jack-O-Lantern 2"), "jackolantern2");
  EXPECT_EQ(normalizeName("Éclair"), "clair");
}

// Each refusal names the point or the pair of points at fault, counted from 1. In the row 250,
// 290, 250 the rise of 40°F in 4s is exactly the allowed 10°F/s, so the refusal is about the
// second pair, which falls 40°F in 1s.
TEST(ValidateCurvePoints, RefusesEachBrokenRule) {
  struct Row {
    Json points;
    const char* refusal;  // nullptr: valid
  };
  // Json parameters let a row hand over a value of any JSON type, not just an int.
  auto pt = [](Json temp, Json time) { return Json{{"temp", temp}, {"time", time}}; };
  const Row rows[] = {
      {Json::array({pt(400, 0), pt(450, 15)}), nullptr},
      {Json::array({pt(650, 0), pt(560, 30), pt(560, 90)}), nullptr},  // falls exactly 3°F/s
      {Json::array({pt(400, 0), pt(500, 10)}), nullptr},               // rises exactly 10°F/s
      {Json::object(), "points must be a list of 2 to 6 {temp, time}"},
      {Json::array({pt(400, 0)}), "points must be a list of 2 to 6 {temp, time}"},
      {Json::array(
           {pt(400, 0), pt(400, 1), pt(400, 2), pt(400, 3), pt(400, 4), pt(400, 5), pt(400, 6)}),
       "points must be a list of 2 to 6 {temp, time}"},
      {Json::array({pt(400, 0), nullptr}), "point 2 temp must be a whole number from 250 to 650"},
      {Json::array({pt(249, 0), pt(400, 5)}),
       "point 1 temp must be a whole number from 250 to 650"},
      {Json::array({pt(400, 0), pt(400, 91)}), "point 2 time must be a whole number from 0 to 90"},
      {Json::array({pt(400, 3), pt(400, 9)}), "the first point's time must be 0"},
      {Json::array({pt(400, 0), pt(400, 10), pt(400, 10)}),
       "point 3 must come at least 1s after point 2"},
      {Json::array({pt(400, 0), pt(500, 5)}),
       "point 1 to 2 rises 20.0°F/s; the heater can do 10°F/s"},
      {Json::array({pt(400, 0), pt(440, 4)}), nullptr},
      {Json::array({pt(400, 0), pt(449, 4)}),
       "point 1 to 2 rises 12.3°F/s; the heater can do 10°F/s"},
      {Json::array({pt(250, 0), pt(290, 4), pt(250, 5)}),
       "point 2 to 3 falls 40.0°F/s; it can cool 3°F/s"},
      {Json::array({pt(600, 0), pt(550, 4)}), "point 1 to 2 falls 12.5°F/s; it can cool 3°F/s"},
      {Json::array({pt(600, 0), pt(551, 4)}), "point 1 to 2 falls 12.3°F/s; it can cool 3°F/s"},
      {Json::array({pt(600, 0), pt(580, 5)}), "point 1 to 2 falls 4.0°F/s; it can cool 3°F/s"},
  };
  for (const Row& row : rows) {
    Checked<rig::Curve> r = validateCurvePoints(&row.points);
    if (row.refusal) {
      // ASSERT leaves the test here, so error() is not read from a result that holds a curve.
      ASSERT_FALSE(r.ok()) << row.points.dump();
      EXPECT_EQ(r.error().message, row.refusal);
    } else {
      // The streamed text is evaluated only when the check fails, so error() is not called for a
      // valid curve.
      EXPECT_TRUE(r.ok()) << row.points.dump() << " " << r.error().message;
    }
  }
}

// The sign is dropped, since the caller's sentence says "rises" or "falls": -20 over 5s gives
// "4.0". 49/4 is exactly 12.25 in binary, and printf-style rounding to even would turn it into
// 12.2, so the half has to be rounded up explicitly.
TEST(FormatRate, OneDecimalWithExactHalvesRoundedUp) {
  EXPECT_EQ(formatRate(25, 2), "12.5");
  EXPECT_EQ(formatRate(49, 4), "12.3");  // 12.25 exactly
  EXPECT_EQ(formatRate(51, 4), "12.8");  // 12.75 exactly
  EXPECT_EQ(formatRate(-20, 5), "4.0");
  EXPECT_EQ(formatRate(100, 3), "33.3");
  EXPECT_EQ(formatRate(200, 3), "66.7");
}

// Odd arguments still give a phrase: a direction other than "down" reads as up, profile 0 reads as
// no profile, and an unknown action comes back as its own name. A temperature of 420.0 prints
// without its decimal, and a mode may be text or a number.
TEST(DescribeActivity, PhrasesEachAction) {
  struct Row {
    const char* action;
    Json args;
    const char* phrase;
  };
  const Row rows[] = {
      {"start", {}, "started a session"},
      {"stop", {}, "stopped the session"},
      {"add_time", {}, "added 10s"},
      {"quick_adjust", {{"direction", "down"}}, "turned the session down 5°F"},
      {"quick_adjust", {{"direction", "sideways"}}, "turned the session up 5°F"},
      {"set_profile", {{"profile", 3}}, "switched to profile 3"},
      {"set_temperature", {{"temp", 420}}, "set to 420°F"},
      {"set_temperature", {{"temp", 420.0}, {"profile", 0}}, "set to 420°F"},
      {"set_temperature", {{"temp", 420}, {"profile", 2}}, "set profile 2 to 420°F"},
      {"set_mode", {{"mode", "VALLEY"}}, "set mode to VALLEY"},
      {"set_mode", {{"mode", 209}}, "set mode to 209"},
      {"set_hold_time", {{"seconds", 45}}, "set hold time to 45s"},
      {"set_curve", {}, "changed the curve"},
      {"set_light_mode", {{"mode", "Grape Ape"}}, "set the light to Grape Ape"},
      {"set_brightness", {{"value", 40}}, "set brightness to 40%"},
      {"set_stealth", {{"enabled", true}}, "turned Advanced Stealth on"},
      {"set_stealth", {{"enabled", false}}, "turned Advanced Stealth off"},
      {"set_haptic", {{"enabled", true}}, "turned haptics on"},
      {"set_auto_off", {{"minutes", 10}}, "set auto off to 10m"},
      {"do_a_flip", {}, "do_a_flip"},
  };
  for (const Row& row : rows) EXPECT_EQ(describeActivity(row.action, row.args), row.phrase);
}

// The whole dump is compared, so the order of the members is fixed along with their values. All
// five profiles appear even where the rig reported nothing, with null in the open places.
TEST(StatusSnapshot, MembersInOrderWithProfileEntries) {
  rig::RigState s;
  s.connected = true;
  s.deviceType = rig::DeviceType::SwitchGo;
  s.temperature = 451;
  s.targetTemp = 480;
  s.heating = true;
  s.countdown = 42;
  s.maxExtensions = 4;
  s.tempOffset = 10;
  s.linkFirmware = "SG-261202-1";
  s.battery = 77;
  s.profile = 2;
  s.heatMode = 241;
  s.profileTemps = {{1, 480}, {2, 500}};
  // 161 comes out as steady and 241 as custom; 999 has no name and gives null. The mode also
  // decides the curve: profile 3 is custom without points and gets an empty list, while profile 1
  // is not custom and gets null.
  s.profileModes = {{1, 161}, {2, 241}, {3, 241}, {4, 999}};
  s.profileHoldTimes = {{1, 30}, {2, 45}};
  s.profileCustomCurves = {{2, {{400, 0}, {450, 15}}}};
  s.lightMode = 21;
  // The third argument wins over the hold times the rig reported: profile 1 shows 60 instead of
  // 30, and profile 2, which has no entry, keeps 45. An empty name counts as none, so profile 3
  // gets null.
  const Json snap =
      buildStatusSnapshot(s, false, {{1, 60}}, std::vector<std::string>{"Morning", "Night", ""});
  EXPECT_EQ(
      snap.dump(),
      R"({"connected":true,"rig":"Switch Go","temperature":451,"target_temp":480,)"
      R"("heating":true,"countdown":42,"can_add_time":true,"temp_offset":10,"battery":77,)"
      R"("charging":false,"profile":2,"mode":"custom","profiles":{)"
      R"("1":{"name":"Morning","temp":480,"mode":"steady","hold_time":60,"curve":null},)"
      R"("2":{"name":"Night","temp":500,"mode":"custom","hold_time":45,"curve":[{"temp":400,"time":0},{"temp":450,"time":15}]},)"
      R"("3":{"name":null,"temp":null,"mode":"custom","hold_time":null,"curve":[]},)"
      R"("4":{"name":null,"temp":null,"mode":null,"hold_time":null,"curve":null},)"
      R"("5":{"name":null,"temp":null,"mode":null,"hold_time":null,"curve":null}},)"
      R"("light_mode":null,"brightness":100,"stealth":false,"haptic":true,"auto_off":15})");
}

// The offset has three outcomes: null without suitable firmware, 0 while idle even though the
// state holds 15, and the real value while heating, as the test above shows with 10. In stealth
// the brightness is null rather than a number.
TEST(StatusSnapshot, OffsetAndBrightnessRules) {
  rig::RigState s;
  EXPECT_EQ(buildStatusSnapshot(s, false, {}, std::nullopt)["temp_offset"], nullptr)
      << "no quick-adjust firmware: no offset at all";
  s.linkFirmware = "X-261202";
  s.tempOffset = 15;
  EXPECT_EQ(buildStatusSnapshot(s, false, {}, std::nullopt)["temp_offset"], 0) << "idle shows 0";
  const Json stealth = buildStatusSnapshot(s, true, {}, std::nullopt);
  EXPECT_EQ(stealth["brightness"], nullptr);
  EXPECT_EQ(stealth["stealth"], true);
  EXPECT_EQ(stealth["rig"], nullptr);
  EXPECT_EQ(stealth["countdown"], 0);
}

}  // namespace
}  // namespace trovik::automation
