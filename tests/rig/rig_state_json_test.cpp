/*
 * Checks the JSON form of the rig record and of its patches in both directions. A record is
 * written with all its members and is refused when one is missing, while a patch carries just the
 * members that are set. Nullable fields make three cases in a patch: absent means unchanged, null
 * means cleared, and a value means replaced. Readers return either the value or an error text that
 * starts with the path to the bad member, and the tests compare that text exactly.
 */
#include "rig/rig_state_json.h"

#include <gtest/gtest.h>

#include "tests/rig/rig_state_fixtures.h"

namespace trovik::rig {
namespace {

// Not all defaults are zero: haptic, brightness, autoShutOff, lightMode and rigUnit start with
// real values, so a change to one of these in the record has to be matched here.
TEST(RigStateJson, InitialRecord) {
  EXPECT_EQ(stateToJson(initialState()), Json::parse(R"({
    "connected": false, "deviceType": null, "temperature": 0, "targetTemp": 0,
    "heating": false, "countdown": 0, "battery": 0, "profile": 0, "heatMode": 0,
    "profileTemps": {}, "profileModes": {}, "haptic": true, "brightness": 100,
    "autoShutOff": 15, "charging": false, "lightMode": 26, "holdTime": 0,
    "profileHoldTimes": {}, "customCurve": [], "profileCustomCurves": {},
    "a3ReceivedCount": 0, "a9ReceivedCount": 0, "stats": null, "sessionExtend": 0,
    "sessionMaxReached": false, "maxExtensions": 0, "postConnectSyncing": false,
    "rigUnit": "F", "tempOffset": 0, "connectionId": 0, "linkSerial": null,
    "linkName": null, "linkA3": 0, "linkFirmware": null})"));
}

TEST(RigStateJson, PatchCarriesOnlyItsMembers) {
  RigStatePatch patch;
  patch.profileTemps = std::map<int, int>{{1, 480}, {12, 500}, {-3, 300}};
  patch.profileCustomCurves = std::map<int, Curve>{{5, {{400, 0}, {450, 15}}}};
  // Fills the outer optional with an empty inner one, which is written as null. Assigning
  // std::nullopt instead would empty the outer optional, and the member would vanish from the
  // JSON.
  patch.deviceType.emplace();
  patch.stats = std::optional<RigStats>(RigStats{480, 12, 3, 4, 193, 30, 3600});
  patch.linkName = std::optional<std::string>("Rig");
  patch.rigUnit = TempUnit::C;
  patch.heating = false;
  // Members come in the record's field order, map keys in numeric order.
  EXPECT_EQ(patchToJson(patch), Json::parse(R"({
    "deviceType": null, "heating": false,
    "profileTemps": {"-3": 300, "1": 480, "12": 500},
    "profileCustomCurves": {"5": [{"tempF": 400, "timeSecs": 0}, {"tempF": 450, "timeSecs": 15}]},
    "stats": {"favoriteTempF": 480, "totalHeatingCycles": 12, "mostCyclesInADay": 3,
              "totalChargeCycles": 4, "favoriteHeatingProfile": 193, "favoriteHoldTime": 30,
              "totalTimeSeconds": 3600},
    "rigUnit": "C", "linkName": "Rig"})"));
  // A default-built Json value is null, so a patch without members has to produce an empty object
  // explicitly.
  EXPECT_EQ(patchToJson(RigStatePatch{}), Json::object());
}

TEST(RigStateJson, RoundTrips) {
  const RigState changed = everyFieldChanged();
  auto state = stateFromJson(stateToJson(changed));
  ASSERT_TRUE(state) << state.error();
  EXPECT_EQ(*state, changed);

  // Three nullable fields are present but empty. If the reader took null for an absent member, the
  // parsed patch would have lost them and would no longer equal this one.
  RigStatePatch clears;
  clears.linkSerial.emplace();
  clears.stats.emplace();
  clears.deviceType.emplace();
  // The four patches cover nothing set, real values throughout, the initial values with their
  // nulls and empty maps, and clears alone.
  const RigStatePatch patches[] = {RigStatePatch{}, fullPatch(changed), fullPatch(initialState()),
                                   clears};
  for (const RigStatePatch& patch : patches) {
    auto parsed = patchFromJson(patchToJson(patch));
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(*parsed, patch) << patchToJson(patch).dump();
  }
}

// Each text is valid JSON, so the refusal comes from the reader and not from the parser. Paths
// join member names, map keys and zero-based indexes with dots: profileCustomCurves.2.0.tempF is
// the first point of the curve stored under key 2. Map keys must be plain decimal integers, so
// "01" and "1 " fail, and 99999999999, too large for an int, gets the key message instead of the
// range one. Null is refused where the field cannot be empty, as for temperature and rigUnit.
TEST(RigStateJson, RejectsMalformedInput) {
  const std::pair<const char*, const char*> cases[] = {
      {R"([1, 2])", "expected a JSON object"},
      {R"({"colour": 1})", "unknown member colour"},
      {R"({"heating": 1})", "heating: expected true or false"},
      {R"({"temperature": 480.5})", "temperature: expected an integer"},
      {R"({"temperature": "480"})", "temperature: expected an integer"},
      {R"({"temperature": null})", "temperature: expected an integer"},
      {R"({"temperature": 3000000000})", "temperature: integer out of range"},
      {R"({"temperature": -3000000000})", "temperature: integer out of range"},
      {R"({"connectionId": 18446744073709551615})", "connectionId: integer out of range"},
      {R"({"deviceType": "switch3"})", R"(deviceType: expected "switch2" or "switchgo")"},
      {R"({"rigUnit": "K"})", R"(rigUnit: expected "F" or "C")"},
      {R"({"rigUnit": null})", R"(rigUnit: expected "F" or "C")"},
      {R"({"linkName": 5})", "linkName: expected a text"},
      {R"({"profileTemps": [480]})", "profileTemps: expected an object"},
      {R"({"profileTemps": {"one": 1}})", R"(profileTemps: key "one" is not a whole number)"},
      {R"({"profileTemps": {"01": 1}})", R"(profileTemps: key "01" is not a whole number)"},
      {R"({"profileTemps": {"1 ": 1}})", R"(profileTemps: key "1 " is not a whole number)"},
      {R"({"profileTemps": {"99999999999": 1}})",
       R"(profileTemps: key "99999999999" is not a whole number)"},
      {R"({"profileTemps": {"1": "x"}})", "profileTemps.1: expected an integer"},
      {R"({"customCurve": {}})", "customCurve: expected an array"},
      {R"({"customCurve": [{"tempF": 400, "timeSecs": 0}, {"tempF": 400}]})",
       "customCurve.1: missing member timeSecs"},
      {R"({"customCurve": [{"tempF": 400, "timeSecs": 0, "x": 1}]})",
       "customCurve.0: unknown member x"},
      {R"({"profileCustomCurves": {"2": [{"tempF": true, "timeSecs": 0}]}})",
       "profileCustomCurves.2.0.tempF: expected an integer"},
      {R"({"stats": {"favoriteTempF": 480}})", "stats: missing member totalHeatingCycles"},
      {R"({"stats": 7})", "stats: expected an object"},
  };
  // The input is printed on failure because the cases share one loop and would otherwise look
  // alike.
  for (auto [text, error] : cases) {
    auto patch = patchFromJson(Json::parse(text));
    ASSERT_FALSE(patch) << text;
    EXPECT_EQ(patch.error(), error) << text;
  }
}

// The same object would pass as a patch without linkA3, but a whole record has no earlier value to
// fall back on. Once the member is back with the wrong type, the complaint changes from missing to
// mistyped.
TEST(RigStateJson, WholeRecordNeedsEveryMember) {
  Json json = stateToJson(everyFieldChanged());
  json.erase("linkA3");
  auto state = stateFromJson(json);
  ASSERT_FALSE(state);
  EXPECT_EQ(state.error(), "missing member linkA3");
  json["linkA3"] = "7";
  state = stateFromJson(json);
  ASSERT_FALSE(state);
  EXPECT_EQ(state.error(), "linkA3: expected an integer");
}

// The curve functions also work alone, outside a record. Both members of a point are required, so
// one incomplete point fails the whole curve instead of being skipped or filled with zero.
TEST(RigStateJson, CurveHelpers) {
  const Curve curve{{400, 0}, {650, 90}};
  EXPECT_EQ(curveToJson(curve), Json::parse(R"([{"tempF":400,"timeSecs":0},
                                                  {"tempF":650,"timeSecs":90}])"));
  auto parsed = curveFromJson(curveToJson(curve));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, curve);
  EXPECT_FALSE(curveFromJson(Json::parse(R"([{"tempF": 400}])")));
}

}  // namespace
}  // namespace trovik::rig
