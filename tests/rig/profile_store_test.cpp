/*
 * Checks how per-profile temperatures, heat modes, hold times and custom curves are turned into
 * JSON text in a preference store and read back. Most tests put text straight into the in-memory
 * store's map or compare it there, so saving and loading are tested apart and an error in one
 * can't hide behind the same error in the other. A recording logger shows which load problems are
 * reported and which pass silently.
 */
#include "rig/profile_store.h"

#include <gtest/gtest.h>

#include "tests/support/memory_preference_store.h"
#include "tests/support/recording_logger.h"

namespace trovik::rig {
namespace {

using testing::MemoryPreferenceStore;
using testing::RecordingLogger;

TEST(ProfileStore, SavesTheExactJsonFormats) {
  MemoryPreferenceStore store;
  // Passed with profile 2 first, yet the expected text starts with profile 1: the output is
  // ordered by profile number.
  saveProfileValues(store, PROFILE_TEMPS_KEY, {{2, 500}, {1, 480}});
  saveProfileValues(store, PROFILE_MODES_KEY, {{1, 161}, {3, 241}});
  saveProfileValues(store, PROFILE_HOLD_TIMES_KEY, {{1, 30}});
  saveProfileCurves(store, {{2, {{400, 0}, {450, 15}}}});
  // The keys are spelled out instead of using the constants, so renaming a key, which would orphan
  // settings already saved, fails here.
  EXPECT_EQ(store.values["switch2_profile_temps"], R"({"1":480,"2":500})");
  EXPECT_EQ(store.values["switch2_profile_modes"], R"({"1":161,"3":241})");
  EXPECT_EQ(store.values["switch2_profile_hold_times"], R"({"1":30})");
  EXPECT_EQ(store.values["switch2_profile_custom_curves"],
            R"({"2":[{"tempF":400,"timeSecs":0},{"tempF":450,"timeSecs":15}]})");
}

TEST(ProfileStore, LoadsWhatItSavedAndDropsCurvePointsBelow250) {
  MemoryPreferenceStore store;
  RecordingLogger log;
  store.values["switch2_profile_temps"] = R"({"1":480,"2":500})";
  store.values["switch2_profile_modes"] = R"({"1":161,"3":241})";
  store.values["switch2_profile_hold_times"] = R"({"1":30})";
  store.values["switch2_profile_custom_curves"] =
      R"({"1":[{"tempF":200,"timeSecs":0},{"tempF":400,"timeSecs":10}]})";
  ProfileData d = loadProfileData(store, log);
  EXPECT_EQ(d.temps, (ProfileValues{{1, 480}, {2, 500}}));
  EXPECT_EQ(d.modes, (ProfileValues{{1, 161}, {3, 241}}));
  EXPECT_EQ(d.holdTimes, (ProfileValues{{1, 30}}));
  // The point at 200 is below the limit of 250 and goes, while its neighbour at 400 stays.
  // Dropping it is not an error, hence the empty log.
  EXPECT_EQ(d.curves, (ProfileCurves{{1, {{400, 10}}}}));
  EXPECT_TRUE(log.lines.empty());
}

struct PartialCase {
  const char* name;
  const char* badKey;
  ProfileData expected;  // what was read before the bad value
};
// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const PartialCase& c, std::ostream* os) {
  *os << c.name;
}
class PartialLoad : public ::testing::TestWithParam<PartialCase> {};

// Loading goes through modes, curves, temperatures and hold times in that order and keeps what it
// has when one fails. With bad curves the modes survive, but the temperatures and hold times stay
// empty although their own text is fine.
TEST_P(PartialLoad, StopsAtTheFirstUnreadableValueAndLogsIt) {
  MemoryPreferenceStore store;
  RecordingLogger log;
  store.values["switch2_profile_modes"] = R"({"1":161})";
  store.values["switch2_profile_custom_curves"] = R"({"1":[{"tempF":400,"timeSecs":0}]})";
  store.values["switch2_profile_temps"] = R"({"1":480})";
  store.values["switch2_profile_hold_times"] = R"({"1":30})";
  store.values[GetParam().badKey] = "{not json";
  EXPECT_EQ(loadProfileData(store, log), GetParam().expected);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_TRUE(log.lines[0].starts_with("Failed to load profile data: ")) << log.lines[0];
}

const ProfileValues MODES{{1, 161}};
const ProfileCurves CURVES{{1, {{400, 0}}}};
const ProfileValues TEMPS{{1, 480}};
INSTANTIATE_TEST_SUITE_P(
    Table, PartialLoad,
    ::testing::Values(PartialCase{"modes", "switch2_profile_modes", {}},
                      PartialCase{"curves", "switch2_profile_custom_curves", {MODES, {}, {}, {}}},
                      PartialCase{"temps", "switch2_profile_temps", {MODES, CURVES, {}, {}}},
                      PartialCase{
                          "hold_times", "switch2_profile_hold_times", {MODES, CURVES, TEMPS, {}}}),
    [](const auto& info) { return std::string(info.param.name); });

// All three texts are valid JSON with the wrong structure: an array, a key that is not a number,
// and a value that is not a number.
TEST(ProfileStore, WrongShapesCountAsUnreadable) {
  for (const char* text : {R"([1,2])", R"({"x":1})", R"({"1":"hot"})"}) {
    MemoryPreferenceStore store;
    RecordingLogger log;
    store.values["switch2_profile_temps"] = text;
    EXPECT_TRUE(loadProfileData(store, log).temps.empty()) << text;
    EXPECT_EQ(log.lines.size(), 1u) << text;
  }
}

TEST(ProfileStore, RefusingStoreLoadsNothingAndSkipsWrites) {
  MemoryPreferenceStore store;
  RecordingLogger log;
  store.values["switch2_profile_temps"] = R"({"1":480})";
  // A store that refuses access differs from unreadable text: loading gives empty data without a
  // log line, and saving leaves the old text in place.
  store.refuseReads = true;
  store.refuseWrites = true;
  EXPECT_EQ(loadProfileData(store, log), ProfileData{});
  saveProfileValues(store, PROFILE_TEMPS_KEY, {{2, 300}});
  EXPECT_EQ(store.values["switch2_profile_temps"], R"({"1":480})");
  EXPECT_TRUE(log.lines.empty());
}

}  // namespace
}  // namespace trovik::rig
