/*
 * Covers the hold time kept per profile: how it is loaded from preferences, changed locally and
 * updated from the rig's reports. A local change is stored at once and then protects its profile
 * from reports for a while, measured on the virtual clock. Accepted reports are written back to
 * the same stored map.
 */
#include "app/hold_durations.h"

#include <gtest/gtest.h>

#include "core/virtual_clock.h"
#include "tests/support/memory_preference_store.h"

using namespace std::chrono_literals;

namespace trovik::app {
namespace {

// A readable map is taken as it is, even with profiles missing. Otherwise the older single value
// fills all five: "10" is raised to 15, while "0" and "soon" give 30.
TEST(HoldDurations, LoadsTheMapOrFallsBackToTheOlderSingleValue) {
  struct Row {
    std::map<std::string, std::string> stored;
    std::map<int, int> loaded;
  };
  const std::map<int, int> all30{{1, 30}, {2, 30}, {3, 30}, {4, 30}, {5, 30}};
  const Row rows[] = {
      {{{"switch2_hold_durations", R"({"1":45,"3":20})"}}, {{1, 45}, {3, 20}}},
      {{{"switch2_hold_durations", "{broken"}, {"switch2_hold_duration", "60"}},
       {{1, 60}, {2, 60}, {3, 60}, {4, 60}, {5, 60}}},
      {{{"switch2_hold_duration", "10"}}, {{1, 15}, {2, 15}, {3, 15}, {4, 15}, {5, 15}}},
      {{{"switch2_hold_duration", "0"}}, all30},
      {{{"switch2_hold_duration", "soon"}}, all30},
      {{}, all30},
  };
  for (const Row& row : rows) {
    testing::MemoryPreferenceStore prefs;
    VirtualClock clock;
    prefs.values = row.stored;
    HoldDurations holds(prefs, clock);
    holds.load();
    EXPECT_EQ(holds.map(), row.loaded);
  }
}

TEST(HoldDurations, LocalChangesAreStoredAndShieldedFromReportsForFiveSeconds) {
  testing::MemoryPreferenceStore prefs;
  VirtualClock clock;
  HoldDurations holds(prefs, clock);
  holds.load();
  holds.updateLocal(2, 45);
  EXPECT_EQ(prefs.values.at("switch2_hold_durations"), R"({"1":30,"2":45,"3":30,"4":30,"5":30})");
  EXPECT_EQ(holds.valueFor(2), 45);
  EXPECT_EQ(holds.valueFor(7), 30);

  clock.advance(4999ms);
  EXPECT_FALSE(holds.takeReported({{2, 60}}));
  EXPECT_EQ(holds.valueFor(2), 45);
  clock.advance(1ms);
  // Exactly 5000 ms after the change the report for 2 gets through. In the same report 10 and 91
  // are dropped and 90 is taken, so one bad entry doesn't block the others.
  EXPECT_TRUE(holds.takeReported({{2, 60}, {3, 10}, {4, 91}, {5, 90}}));
  EXPECT_EQ(holds.map(), (std::map<int, int>{{1, 30}, {2, 60}, {3, 30}, {4, 30}, {5, 90}}));
  EXPECT_EQ(prefs.values.at("switch2_hold_durations"), R"({"1":30,"2":60,"3":30,"4":30,"5":90})");
  EXPECT_FALSE(holds.takeReported({{2, 60}})) << "nothing new, nothing stored";
}

}  // namespace
}  // namespace trovik::app
