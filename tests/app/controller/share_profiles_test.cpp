/*
 * Checks how profiles become readable rows and a share code, and how a code is read back or
 * refused. Rows and codes are built straight from a rig state or a list of shared profiles, so no
 * rig or clock is involved.
 */
#include "app/controller/share_profiles.h"

#include <gtest/gtest.h>

namespace trovik::app {
namespace {

// Slots 3 to 5 are left empty on purpose, so the export has to fill in 500°F, Steady and 30s for
// them.
rig::RigState twoProfiles() {
  rig::RigState st;
  st.profileTemps = {{1, 480}, {2, 400}};
  st.profileModes = {{1, 161}, {2, 241}};
  st.profileHoldTimes = {{1, 30}, {2, 45}};
  // The last point, 240 at 20 s, does not appear in the row text; only the first two are listed.
  st.profileCustomCurves = {{2, {{400, 0}, {450, 15}, {240, 20}}}};
  return st;
}

TEST(ShareProfiles, ExportRowsShowEachSlotWithDefaultsInEitherUnit) {
  const std::vector<ShareRow> fahrenheit{
      {1, "480°F · Steady · 30s"}, {2, "400°F · Custom [400°F/0s, 450°F/15s] · 45s"},
      {3, "500°F · Steady · 30s"}, {4, "500°F · Steady · 30s"},
      {5, "500°F · Steady · 30s"},
  };
  EXPECT_EQ(shareExportRows(twoProfiles(), false), fahrenheit);
  // Celsius is shown to the nearest half degree: 400°F is 204.44 and shows as 204.5, while 450°F
  // is 232.22 and shows as 232.
  const auto celsius = shareExportRows(twoProfiles(), true);
  EXPECT_EQ(celsius[0].detail, "249°C · Steady · 30s");
  EXPECT_EQ(celsius[1].detail, "204.5°C · Custom [204.5°C/0s, 232°C/15s] · 45s");
  EXPECT_EQ(celsius[2].detail, "260°C · Steady · 30s");
}

TEST(ShareProfiles, AnUntickedSlotIsLeftOutOfTheCode) {
  const rig::RigState st = twoProfiles();
  EXPECT_EQ(shareExportCode(st, {1}), "Wh4AAAAAAAAAAAAA");
  // Slot 2 has data but is not in the set, so it must be missing after decoding, while the empty
  // slots 3 to 5 are included with the rest.
  const auto decoded = previewShareCode(shareExportCode(st, {1, 3, 4, 5}));
  ASSERT_TRUE(decoded.ok());
  std::vector<int> slots;
  for (const auto& p : *decoded) slots.push_back(p.slot);
  EXPECT_EQ(slots, (std::vector<int>{1, 3, 4, 5}));
}

TEST(ShareProfiles, PreviewTrimsTheCodeAndNamesWhatIsWrongWithIt) {
  struct Row {
    const char* text;
    std::optional<std::string> error;
    std::size_t profiles;
  };
  // Spaces and line breaks around a code are ignored. A readable code without profiles gets its
  // own message, while a shortened or empty one is called invalid.
  const Row rows[] = {
      {"  Wh4AAAAAAAAAAAAA \n", std::nullopt, 1},
      {"Wh4MhagAAAAAAyFKAksAZA8", std::nullopt, 3},
      {"AAAAAAAAAAAAAAAA", "No profiles found in this code", 0},
      {"Wh4AAAAAAAA", "Invalid code — check it was copied correctly", 0},
      {"", "Invalid code — check it was copied correctly", 0},
  };
  for (const Row& row : rows) {
    const auto r = previewShareCode(row.text);
    if (row.error) {
      ASSERT_FALSE(r.ok()) << row.text;
      EXPECT_EQ(r.error(), *row.error);
    } else {
      ASSERT_TRUE(r.ok()) << row.text;
      EXPECT_EQ(r->size(), row.profiles);
    }
  }
}

// Mode index 2 reads as Descent and 5 as Custom, while 7 falls back to Steady. The values 811 and
// 127 are shown as they are, with no clamping.
TEST(ShareProfiles, PreviewRowsNameModesByIndexAndShowCurves) {
  const std::vector<rig::SharedProfile> profiles{
      {1, 480, 30, 2, std::nullopt},
      {2, 400, 20, 5, rig::Curve{{400, 0}, {450, 15}}},
      {3, 811, 127, 7, std::nullopt},
  };
  const std::vector<ShareRow> rows{
      {1, "480°F · Descent · 30s"},
      {2, "400°F · Custom [400°F/0s, 450°F/15s] · 20s"},
      {3, "811°F · Steady · 127s"},
  };
  EXPECT_EQ(previewRows(profiles, false), rows);
}

}  // namespace
}  // namespace trovik::app
