/*
 * Runs imports of shared profiles against a recording rig and checks the order of writes, the
 * progress shown after each change, and the result. Chosen items are built from the decoded
 * profiles and a map of source slot to target slot, then written one profile at a time on the
 * virtual clock.
 */
#include "app/controller/share_import.h"

#include <gtest/gtest.h>

#include "tests/app/fake_controller_rig.h"
#include "tests/support/memory_preference_store.h"

namespace trovik::app {
namespace {

struct ShareImportFixture {
  // Each change stores a full snapshot, so the tests can check the whole sequence of progress and
  // not just its end.
  ShareImportFixture() {
    holds.load();
    import.setChangeListener([this] { progress.push_back(import.toJson());
  });
} bool run(std::vector<ImportItem> items) {
  Task<bool> t = import.run(std::move(items));
  t.start();
  while (!t.done() && clock.nextDeadline() >= 0) clock.advanceTo(clock.nextDeadline());
  EXPECT_TRUE(t.done());
  return t.result();
}

VirtualClock clock;
testing::MemoryPreferenceStore prefs;
testing::FakeControllerRig rig{clock};
HoldDurations holds{prefs, clock};
ShareImport import{clock, rig, holds};
std::vector<Json> progress;
};  // namespace

// Each entry is slot, temperature, hold seconds, mode index and optional curve. The mode is an
// index, not the rig's code: index 0 is written as 161 and index 5 as 241.
const std::vector<rig::SharedProfile> CODE_PROFILES{
    {1, 480, 30, 0, std::nullopt},
    {2, 420, 40, 1, std::nullopt},
    // A curve rising 200 °F in 5 s: the import limits it to 10 °F/s.
    {3, 400, 20, 5, rig::Curve{{300, 0}, {500, 5}}},
};

TEST(ShareImport, SlotsOneAndThreeWithThreeRedirectedToFiveWriteOneThenFiveAndEndWithDone) {
  ShareImportFixture f;
  // The rig does not take the curve, so profile 5 is never confirmed.
  f.rig.refuse["setProfileCustomCurve"] = true;
  // Slot 3 is listed first on purpose: the writes still follow the order of the shared profiles,
  // so 1 comes before 5.
  const auto items = chooseImports(CODE_PROFILES, {{3, 5}, {1, 1}});
  ASSERT_EQ(items.size(), 2u);
  EXPECT_TRUE(f.run(items));
  // The curve's end is cut to 350, since 300 plus 10 °F/s for 5 s is 350.
  EXPECT_EQ(f.rig.texts(),
            (std::vector<std::string>{"setProfileTemperature(1,480)", "setProfileMode(1,161)",
                                      "setHoldTime(30,1)", "setProfileTemperature(5,400)",
                                      "setProfileMode(5,241)", "setHoldTime(20,5)",
                                      "setProfileCustomCurve(5,300@0 350@5)"}));
  EXPECT_EQ(
      f.progress.back(),
      (Json{
          {"importing", false}, {"finished", true}, {"done", 2}, {"total", 2}, {"text", "Done"}}));
  // The count rises before the next text appears, so the old text shows once with the new count.
  // Profile 5 has no verifying step because its curve was refused, yet it is still counted and the
  // run returns true.
  std::vector<std::pair<int, std::string>> shown;  // (done, text) at each change
  for (const Json& p : f.progress) shown.emplace_back(p["done"], p["text"]);
  const std::vector<std::pair<int, std::string>> expected{
      {0, ""},
      {0, "Writing profile 1 temp..."},
      {0, "Writing profile 1 mode..."},
      {0, "Writing profile 1 hold time..."},
      {0, "Verifying profile 1..."},
      {1, "Verifying profile 1..."},
      {1, "Writing profile 5 temp..."},
      {1, "Writing profile 5 mode..."},
      {1, "Writing profile 5 hold time..."},
      {1, "Writing profile 5 curve..."},
      {2, "Writing profile 5 curve..."},
      {2, "Done"},
  };
  EXPECT_EQ(shown, expected);
}

// Targets 0 and 6 lie just outside 1 to 5. Both are skipped without a rig call, but done still
// reaches 2, so progress can finish.
TEST(ShareImport, ATargetOutsideTheFiveSlotsIsSkippedButCounted) {
  ShareImportFixture f;
  EXPECT_TRUE(f.run(chooseImports(CODE_PROFILES, {{2, 0}, {1, 6}})));
  EXPECT_TRUE(f.rig.calls.empty());
  EXPECT_EQ(f.progress.back()["done"], 2);
  EXPECT_EQ(f.progress.back()["text"], "Done");
}

// The second run ends at once with false and leaves the first untouched: the three calls are the
// temperature, mode and hold time of profile 1.
TEST(ShareImport, ASecondImportWhileOneRunsIsRefused) {
  ShareImportFixture f;
  Task<bool> first = f.import.run(chooseImports(CODE_PROFILES, {{1, 1}}));
  first.start();
  Task<bool> second = f.import.run(chooseImports(CODE_PROFILES, {{2, 2}}));
  second.start();
  ASSERT_TRUE(second.done());
  EXPECT_FALSE(second.result());
  while (!first.done() && f.clock.nextDeadline() >= 0) f.clock.advanceTo(f.clock.nextDeadline());
  EXPECT_TRUE(first.result());
  EXPECT_EQ(f.rig.calls.size(), 3u);
}

}  // namespace trovik::app
}  // namespace trovik::app
