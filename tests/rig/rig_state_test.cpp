/*
 * Checks how the rig record changes through patches and which values are computed from it. A patch
 * holds optional new values: applyPatch writes the present ones into a record, mergePatch folds a
 * later patch into an earlier one, and fullPatch turns a whole record into a patch. The link
 * builders read the current record and return a patch, which the caller still has to apply. The
 * derived functions are tested on records set by hand, one condition at a time where possible.
 */
#include "rig/rig_state.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "rig/rig_state_json.h"
#include "tests/rig/rig_state_fixtures.h"

namespace trovik::rig {
namespace {

// Maps and curves are replaced as a whole, not merged by key: after the patch, entries 1 and 2 of
// profileTemps are gone and only 3 remains. A sender therefore has to put the complete map into
// the patch, even to change one entry.
TEST(RigStatePatch, ReplacesWholeFieldsAndLeavesAbsentOnesAlone) {
  RigState state;
  state.profileTemps = {{1, 480}, {2, 500}};
  state.customCurve = {{400, 0}, {450, 15}, {500, 30}};
  state.deviceType = DeviceType::SwitchGo;
  state.linkName = "Rig";
  state.battery = 77;

  RigStatePatch patch;
  patch.profileTemps = std::map<int, int>{{3, 420}};
  patch.customCurve = Curve{{300, 5}};
  patch.deviceType.emplace();  // present, set to none
  applyPatch(state, patch);

  EXPECT_EQ(state.profileTemps, (std::map<int, int>{{3, 420}}));
  EXPECT_EQ(state.customCurve, (Curve{{300, 5}}));
  EXPECT_EQ(state.deviceType, std::nullopt);
  EXPECT_EQ(state.linkName, "Rig");
  EXPECT_EQ(state.battery, 77);
}

// Emptiness depends on whether a member is present, not on its value. A cleared name and a battery
// of 0 are both real changes and would be lost if empty() looked at the contents.
TEST(RigStatePatch, EmptyOnlyWithoutAnyMember) {
  EXPECT_TRUE(RigStatePatch{}.empty());
  RigStatePatch clearsName;
  clearsName.linkName.emplace();
  EXPECT_FALSE(clearsName.empty());
  RigStatePatch zero;
  zero.battery = 0;
  EXPECT_FALSE(zero.empty());
}

// A listener that starts from initialState and applies the announced patches in order holds
// the same record as the owner; merging the same patches into one gives it too.
TEST(RigStatePatch, PatchesInOrderRebuildTheRecord) {
  RigState owner = initialState();
  RigState listener = initialState();
  RigStatePatch merged;

  std::vector<RigStatePatch> announced;
  // Built from the owner before anything is applied. It also clears linkSerial, which the last
  // patch sets again, so a merge that let the earlier value win would lose "SN1".
  announced.push_back(linkOpenedFromChooserPatch(owner, DeviceType::Switch2, "Rig A"));
  RigStatePatch status;
  status.temperature = 480;
  status.heating = true;
  status.profile = 2;
  // Replaced as a whole by the later map, so HEAT_MODE_DESCENT must not survive in the merged
  // patch either.
  status.profileModes = std::map<int, int>{{2, HEAT_MODE_DESCENT}};
  announced.push_back(status);
  RigStatePatch later;
  later.temperature = 500;  // replaces the earlier value
  later.profileModes = std::map<int, int>{{2, HEAT_MODE_HILL}, {3, HEAT_MODE_STEADY}};
  later.linkSerial = std::optional<std::string>("SN1");
  announced.push_back(later);

  for (const RigStatePatch& patch : announced) {
    applyPatch(owner, patch);
    applyPatch(listener, patch);
    mergePatch(merged, patch);
  }
  // Starts from a fresh record, so whatever the merge dropped shows up as a difference from the
  // owner.
  RigState fromMerged = initialState();
  applyPatch(fromMerged, merged);

  EXPECT_EQ(listener, owner);
  EXPECT_EQ(fromMerged, owner);
  EXPECT_EQ(owner.temperature, 500);
  EXPECT_EQ(owner.profileModes.at(2), HEAT_MODE_HILL);
  EXPECT_EQ(owner.linkName, "Rig A");
  EXPECT_EQ(owner.linkSerial, "SN1");
}

// fullPatch and the JSON form walk the one field list; a field missing from it would make
// a record with every field changed come back different.
TEST(RigStatePatch, FullPatchCarriesEveryField) {
  const RigState changed = everyFieldChanged();
  RigState rebuilt = initialState();
  applyPatch(rebuilt, fullPatch(changed));
  EXPECT_EQ(rebuilt, changed);
  // The number of fields in the record. It has to be raised when a field is added, together with a
  // changed value for it in everyFieldChanged; otherwise the comparison above cannot notice that
  // the field is missing.
  EXPECT_EQ(patchToJson(fullPatch(changed)).size(), 34u);
}

// The reset advances connectionId by one from the current record, here from 41 to 42, and takes
// the new name from its argument. Fields that do not describe the link, such as temperature or the
// profile maps, stay out of the patch.
TEST(RigStateLinkChange, IdentityResetTouchesOnlyTheIdentity) {
  const RigState current = everyFieldChanged();
  EXPECT_EQ(patchToJson(identityResetPatch(current, "Rig B")), Json::parse(R"({
    "stats": null, "rigUnit": "F", "tempOffset": 0, "connectionId": 42, "linkSerial": null,
    "linkName": "Rig B", "linkA3": 0, "linkFirmware": null})"));
  EXPECT_EQ(patchToJson(identityResetPatch(current, std::nullopt))["linkName"], nullptr);
}

// Every link event, disconnects included, contains the identity reset plus its own changes. The
// comparison is on the complete patch, so an extra member fails as surely as a missing one.
TEST(RigStateLinkChange, EachLinkEventChangesExactlyItsFields) {
  const RigState current = everyFieldChanged();  // connectionId 41
  const Json identity = Json::parse(R"({
    "connectionId": 42, "linkSerial": null, "linkName": null, "linkA3": 0,
    "linkFirmware": null, "rigUnit": "F", "tempOffset": 0, "stats": null})");
  struct Case {
    std::string event;
    std::function<RigStatePatch()> build;
    // In the braces below, a list of pairs that each begin with a text is turned by the JSON
    // library into an object, not an array.
    Json changes;  // on top of the identity reset
  };
  // The chooser name is trimmed, and one with nothing but white space leaves linkName null. An
  // automatic opening has no name and sets postConnectSyncing, which a chooser opening leaves
  // alone. A dropped link clears that flag, while a user disconnect does not mention it, so its
  // current value stays.
  const std::vector<Case> cases = {
      {"opened from the chooser",
       [&] { return linkOpenedFromChooserPatch(current, DeviceType::SwitchGo, "  Rig C \n"); },
       {{"linkName", "Rig C"},
        {"connected", true},
        {"deviceType", "switchgo"},
        {"a3ReceivedCount", 0},
        {"a9ReceivedCount", 0}}},
      {"opened from the chooser, blank name",
       [&] { return linkOpenedFromChooserPatch(current, DeviceType::Switch2, " \t"); },
       {{"connected", true},
        {"deviceType", "switch2"},
        {"a3ReceivedCount", 0},
        {"a9ReceivedCount", 0}}},
      {"opened automatically",
       [&] { return linkOpenedAutomaticallyPatch(current, DeviceType::Switch2); },
       {{"connected", true},
        {"deviceType", "switch2"},
        {"a3ReceivedCount", 0},
        {"a9ReceivedCount", 0},
        {"postConnectSyncing", true}}},
      {"dropped",
       [&] { return linkDroppedPatch(current); },
       {{"connected", false},
        {"heating", false},
        {"deviceType", nullptr},
        {"postConnectSyncing", false}}},
      {"user disconnect",
       [&] { return userDisconnectPatch(current); },
       {{"connected", false}, {"heating", false}, {"deviceType", nullptr}}},
  };
  for (const Case& c : cases) {
    nlohmann::json expected = identity;  // compared without regard to member order
    // Entries of the case overwrite those of the reset, which is how "Rig C" takes the place of
    // the null linkName.
    expected.update(nlohmann::json(c.changes));
    EXPECT_EQ(nlohmann::json(patchToJson(c.build())), expected) << c.event;
  }
}

// The results equal the whole steps of 10 that fit between the hold time and 90: 30 leaves 60 and
// gives 6, 5 leaves 85 and gives 8, 81 leaves 9 and gives 0. Hold times outside 0 to 90 count as
// the nearer end. INT_MIN has to be limited before the subtraction, since 90 minus INT_MIN
// overflows.
TEST(RigStateDerived, MaxExtensionsFromHoldTime) {
  const std::pair<int, int> cases[] = {
      {30, 6}, {90, 0}, {0, 9},   {5, 8},  {80, 1},      {81, 0},
      {89, 0}, {91, 0}, {200, 0}, {-5, 9}, {INT_MIN, 9}, {INT_MAX, 0},
  };
  for (auto [hold, expected] : cases) EXPECT_EQ(maxExtensionsFor(hold), expected) << hold;
}

// A hold time of 0 counts as not set, so the reported length is used, and without one the result
// is 0.
TEST(RigStateDerived, SessionLengthAtStart) {
  EXPECT_EQ(sessionLengthAtStart(30, std::nullopt), 30);
  EXPECT_EQ(sessionLengthAtStart(30, 45), 30);  // the hold time wins when set
  EXPECT_EQ(sessionLengthAtStart(0, 45), 45);   // start seen in a status report
  EXPECT_EQ(sessionLengthAtStart(0, std::nullopt), 0);
}

// Time can be added only while heating, with a countdown of at most 80, with sessionMaxReached
// unset and with sessionExtend below maxExtensions. The limit of 80 leaves room for 10 more
// seconds under 90.
TEST(RigStateDerived, CanAddTime) {
  struct Case {
    std::string what;
    std::function<void(RigState&)> change;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"heating at 80 s with room left", [](RigState&) {}, true},
      {"countdown 81", [](RigState& s) { s.countdown = 81; }, false},
      {"countdown 0", [](RigState& s) { s.countdown = 0; }, true},
      {"last extension left", [](RigState& s) { s.sessionExtend = 5; }, true},
      {"extensions used up", [](RigState& s) { s.sessionExtend = 6; }, false},
      {"more used than allowed", [](RigState& s) { s.sessionExtend = 7; }, false},
      {"rig reported 90 s", [](RigState& s) { s.sessionMaxReached = true; }, false},
      {"not heating", [](RigState& s) { s.heating = false; }, false},
      {"no extensions at all", [](RigState& s) { s.maxExtensions = 0; }, false},
  };
  for (const Case& c : cases) {
    RigState state;
    // A record that passes all the conditions. Each case then breaks or moves one of them, so a
    // wrong answer points to a single condition.
    state.heating = true;
    state.countdown = 80;
    state.sessionExtend = 0;
    state.maxExtensions = 6;
    c.change(state);
    EXPECT_EQ(canAddTime(state), c.expected) << c.what;
  }
}

// The feature needs a firmware date, and the cut lies between 261201 and 261202; text without a
// date counts as too old. The shown offset tells two situations apart: none when the firmware
// lacks the feature, and 0 when it has it but is not heating, even though the record still holds
// -15.
TEST(RigStateDerived, QuickAdjustAndShownOffsetFollowFirmware) {
  struct Case {
    std::optional<std::string> firmware;
    bool heating;
    bool available;
    std::optional<int> shown;
  };
  const Case cases[] = {
      {std::nullopt, true, false, std::nullopt},
      {"SW2-261201-A", true, false, std::nullopt},
      {"SW2-261201-A", false, false, std::nullopt},
      {"garbage", true, false, std::nullopt},
      {"SW2-261202-A", true, true, -15},
      {"SW2-261202-A", false, false, 0},
  };
  for (const Case& c : cases) {
    RigState state;
    state.linkFirmware = c.firmware;
    state.heating = c.heating;
    state.tempOffset = -15;
    EXPECT_EQ(quickAdjustAvailable(state), c.available) << c.firmware.value_or("<none>");
    EXPECT_EQ(shownTempOffset(state), c.shown) << c.firmware.value_or("<none>");
  }
}

// The map entry for the current profile wins over heatMode. Profiles 3 and 0 have no entry, so
// both fall back to heatMode.
TEST(RigStateDerived, ModeShownPrefersTheProfileMap) {
  RigState state;
  state.heatMode = HEAT_MODE_STEADY;
  state.profileModes = {{2, HEAT_MODE_DESCENT}};
  state.profile = 2;
  EXPECT_EQ(modeShown(state), HEAT_MODE_DESCENT);
  state.profile = 3;
  EXPECT_EQ(modeShown(state), HEAT_MODE_STEADY);
  state.profile = 0;
  EXPECT_EQ(modeShown(state), HEAT_MODE_STEADY);
}

// Loaded needs at least one a9 and five a3. Connecting lasts while there is no a9 or the profile
// is still 0. The two are independent: the second row is neither, and the last row is both.
TEST(RigStateDerived, LoadingAndConnectingGates) {
  struct Case {
    std::int64_t a9;
    std::int64_t a3;
    int profile;
    bool loaded;
    bool connecting;
  };
  const Case cases[] = {
      {0, 5, 1, false, true},
      {1, 4, 1, false, false},
      {1, 5, 1, true, false},
      {3, 9, 0, true, true},
  };
  for (const Case& c : cases) {
    RigState state;
    state.a9ReceivedCount = c.a9;
    state.a3ReceivedCount = c.a3;
    state.profile = c.profile;
    EXPECT_EQ(profilesLoaded(state), c.loaded) << c.a9 << "/" << c.a3;
    EXPECT_EQ(stillConnecting(state), c.connecting) << c.a9 << "/" << c.profile;
  }
}

TEST(RigStateDerived, ModelName) {
  RigState state;
  EXPECT_EQ(modelName(state), std::nullopt);
  state.deviceType = DeviceType::Switch2;
  EXPECT_EQ(modelName(state), "Switch 2");
  state.deviceType = DeviceType::SwitchGo;
  EXPECT_EQ(modelName(state), "Switch Go");
}

}  // namespace
}  // namespace trovik::rig
