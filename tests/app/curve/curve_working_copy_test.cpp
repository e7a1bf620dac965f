/*
 * Pins down how the curve settings survive in a preference store: the working curve as a JSON
 * list, the locked profiles as a JSON map, and a collapsed flag. The tests either put raw text
 * into the in-memory store and read it through CurveWorkingCopy, or call its setters and compare
 * the raw text left behind. Text that can't be read, or a store that refuses, gives an empty
 * answer instead of an error.
 */
#include "app/curve/curve_working_copy.h"

#include <gtest/gtest.h>

#include "tests/support/memory_preference_store.h"

namespace trovik::app {
namespace {

// An empty list and an unreadable value are different answers: "[]" reads as a curve with no
// points, while missing text, broken JSON, a lone object or a tempF that is not a number reads as
// nullopt.
TEST(CurveWorkingCopy, ReadsTheStoredWorkingCurveOrNothingWhenUnreadable) {
  struct Row {
    std::optional<std::string> stored;
    std::optional<rig::Curve> read;
  };
  const Row rows[] = {
      {R"([{"tempF":400,"timeSecs":0},{"tempF":450,"timeSecs":15}])",
       rig::Curve{{400, 0}, {450, 15}}},
      {"[]", rig::Curve{}},
      {std::nullopt, std::nullopt},
      {"[{broken", std::nullopt},
      {R"({"tempF":400,"timeSecs":0})", std::nullopt},
      {R"([{"tempF":"hot","timeSecs":0}])", std::nullopt},
  };
  for (const Row& row : rows) {
    testing::MemoryPreferenceStore prefs;
    if (row.stored) prefs.values[DEVICE_CURVE_KEY] = *row.stored;
    EXPECT_EQ(CurveWorkingCopy(prefs).workingCurve(), row.read) << row.stored.value_or("(none)");
  }
}

TEST(CurveWorkingCopy, SavesTheWorkingCurveAsAJsonList) {
  testing::MemoryPreferenceStore prefs;
  CurveWorkingCopy copy(prefs);
  copy.saveWorkingCurve({{400, 0}, {450, 15}});
  EXPECT_EQ(prefs.values.at(DEVICE_CURVE_KEY),
            R"([{"tempF":400,"timeSecs":0},{"tempF":450,"timeSecs":15}])");
  EXPECT_EQ(copy.workingCurve(), (rig::Curve{{400, 0}, {450, 15}}));
}

// A lock counts when its key is 1 to 5 and its value is the JSON boolean true, so "3":"yes" and
// "6":true are both passed over.
TEST(CurveWorkingCopy, ReadsOnlyLockedProfilesOneToFive) {
  struct Row {
    std::string stored;
    std::set<int> locked;
  };
  const Row rows[] = {
      {R"({"2":true,"4":true})", {2, 4}},
      {R"({"2":false,"3":"yes","6":true,"0":true,"12":true})", {}},
      {"[2]", {}},
      {"{broken", {}},
  };
  for (const Row& row : rows) {
    testing::MemoryPreferenceStore prefs;
    prefs.values[CURVE_LOCK_KEY] = row.stored;
    EXPECT_EQ(CurveWorkingCopy(prefs).lockedProfiles(), row.locked) << row.stored;
  }
}

// An accepted change rewrites the map from the valid locks: locking 3 also drops the stray "9",
// and unlocking 1 removes its key instead of storing false. Profile 6 is refused with false and
// the stored text stays as it was.
TEST(CurveWorkingCopy, LockingStoresTheWholeMapWithoutUnlockedProfiles) {
  testing::MemoryPreferenceStore prefs;
  prefs.values[CURVE_LOCK_KEY] = R"({"1":true,"9":true})";
  CurveWorkingCopy copy(prefs);
  EXPECT_TRUE(copy.setLocked(3, true));
  EXPECT_EQ(prefs.values.at(CURVE_LOCK_KEY), R"({"1":true,"3":true})");
  EXPECT_TRUE(copy.setLocked(1, false));
  EXPECT_EQ(prefs.values.at(CURVE_LOCK_KEY), R"({"3":true})");
  EXPECT_EQ(copy.locksJson(), Json({{"3", true}}));
  EXPECT_FALSE(copy.setLocked(6, true));
  EXPECT_EQ(prefs.values.at(CURVE_LOCK_KEY), R"({"3":true})");
}

TEST(CurveWorkingCopy, OpeningThePanelDropsTheCollapsedFlag) {
  testing::MemoryPreferenceStore prefs;
  prefs.values[CURVE_COLLAPSED_KEY] = "0";
  CurveWorkingCopy(prefs).panelOpened();
  EXPECT_FALSE(prefs.values.contains(CURVE_COLLAPSED_KEY));
}

TEST(CurveWorkingCopy, AStoreThatRefusesCountsAsEmpty) {
  testing::MemoryPreferenceStore prefs;
  prefs.values[CURVE_LOCK_KEY] = R"({"1":true})";
  prefs.refuseReads = true;
  prefs.refuseWrites = true;
  CurveWorkingCopy copy(prefs);
  EXPECT_TRUE(copy.lockedProfiles().empty());
  EXPECT_EQ(copy.workingCurve(), std::nullopt);
  // The refused save has to pass quietly; looking into the store's values directly shows that
  // nothing was written.
  copy.saveWorkingCurve({{400, 0}});
  EXPECT_FALSE(prefs.values.contains(DEVICE_CURVE_KEY));
}

}  // namespace
}  // namespace trovik::app
