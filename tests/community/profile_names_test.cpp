/*
 * Checks how names for the five profile slots of a rig are cleaned, loaded, saved and cached.
 * Slots count from 1 while the list counts from 0, so slot 1 is index 0. The cache lives in the
 * preference store under a key derived from the rig, and an index entry beside it records which
 * keys were written. Loading fills the cache, saving changes it only when the device id matches,
 * and clearing works from the index.
 */
#include "community/profile_names.h"

#include <gtest/gtest.h>

#include "core/virtual_clock.h"
#include "tests/community/fake_backend.h"
#include "tests/support/memory_preference_store.h"
#include "tests/support/run_task.h"

namespace trovik::community {
namespace {

using testing::FakeBackend;
using testing::runToCompletion;

// Builds inputs that are longer in bytes than in code points: 25 copies of a four-byte symbol are
// 100 bytes.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(SanitizeProfileName, CleansCollapsesAndCutsByCodePoints) {
  // The limit is 20 code points, and trimming also happens after the cut. "Nineteen characters x"
  // has 21, so the cut leaves a space at the end, which is then removed to give 19. Tabs become
  // spaces, while other control characters, direction marks and invalid bytes vanish without
  // leaving a gap.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"a\u202Eb", "ab"},
      {"a\tb", "a b"},
      {"  a   b  ", "a b"},
      {"x\u2066y\x07z", "xyz"},
      {"\xC2\x85lead", "lead"},
      {repeat("\U0001F525", 25), repeat("\U0001F525", 20)},
      {"Nineteen characters x", "Nineteen characters"},
      {"   ", ""},
      {"bad\xFFutf", "badutf"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(sanitizeProfileName(in), out) << in;
}

TEST(ProfileNamesList, NormalisesAndLooksUpSlots) {
  // A value that is not a list still gives five empty slots, so readers can index the result
  // without checking its size.
  EXPECT_EQ(normalizeProfileNames(Json("x")), ProfileNames(5));
  // Short lists are filled up to five. An empty text, a null and a number all count as no name.
  const ProfileNames names = normalizeProfileNames(Json::parse(R"(["A", "", null, 4])"));
  EXPECT_EQ(names, (ProfileNames{"A", std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_EQ(profileNameFor(names, 1), "A");
  // Slots 0 and 6 lie just outside the range and give no name instead of reading past the list.
  EXPECT_EQ(profileNameFor(names, 0), std::nullopt);
  EXPECT_EQ(profileNameFor(names, 6), std::nullopt);
  EXPECT_EQ(profileNameDisplay(names, 1), "A");
  EXPECT_EQ(profileNameDisplay(names, 2), "Profile 2");
}

TEST(ProfileNamesCacheKey, PrefersTheSerialThenTheName) {
  // The "_s_" and "_n_" parts keep a serial and a name with the same text from sharing a key. Both
  // are trimmed at the ends, and a serial of blanks counts as none. With neither there is no key,
  // so nothing can be cached for that rig.
  EXPECT_EQ(profileNamesCacheKey("switch2", " S123 ", "Rig"),
            "switch2_profile_names_switch2_s_S123");
  EXPECT_EQ(profileNamesCacheKey("switchgo", "  ", " My Rig "),
            "switch2_profile_names_switchgo_n_My Rig");
  EXPECT_EQ(profileNamesCacheKey("switch2", "", ""), std::nullopt);
}

struct ProfileNamesFixture : ::testing::Test {
  const std::string key = "switch2_profile_names_switch2_s_S1";
  VirtualClock clock;
  FakeBackend backend;
  testing::MemoryPreferenceStore prefs;
};

// The rows come back unordered and with slots 0 and 6, which must be dropped rather than shifted
// into the list. The time passed to the load is stored with the names and later decides their age.
TEST_F(ProfileNamesFixture, LoadFillsSlotsOneToFiveAndCachesWithItsTime) {
  backend.onQuery = [](const TableQuery&) -> FakeBackend::R<Json> {
    return Json::parse(R"([{"slot": 2, "name": "Two"}, {"slot": 0, "name": "Zero"},
                           {"slot": 6, "name": "Six"}, {"slot": 5, "name": "Five"}])");
  };
  auto loaded =
      runToCompletion(clock, loadProfileNames(backend, prefs, "dev-1", key, clock.nowMs()));
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(loaded->names, (ProfileNames{std::nullopt, "Two", std::nullopt, std::nullopt, "Five"}));
  EXPECT_EQ(backend.queriesOf("device_profile_names").at(0).filters.at(0),
            (Filter{"device_id", "eq", "dev-1"}));

  std::optional<CachedProfileNames> cached = readCachedProfileNames(prefs, key);
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->deviceId, "dev-1");
  EXPECT_EQ(cached->names, loaded->names);
  // Current until the maximum age has passed, then to be loaded again.
  clock.advance(Duration(PROFILE_NAMES_CACHE_MAX_AGE_MS - 1));
  // The limit itself already counts as expired: at one millisecond less the entry is current, and
  // one millisecond later it is not.
  EXPECT_FALSE(profileNamesCacheExpired(*cached, clock.nowMs()));
  clock.advance(Duration(1));
  EXPECT_TRUE(profileNamesCacheExpired(*cached, clock.nowMs()));
}

TEST_F(ProfileNamesFixture, UnreadableCacheEntriesAreIgnored) {
  // An entry needs a device id that is text, since without it nobody can tell whose names these
  // are. Any of these four forms reads as no entry at all.
  for (const char* stored : {"not json", R"({"names": ["A"]})", R"({"deviceId": 5})", "[]"}) {
    prefs.set(key, stored);
    EXPECT_FALSE(readCachedProfileNames(prefs, key)) << stored;
  }
  // With a valid device id the entry is kept, even though its names are unusable and become five
  // empty slots.
  prefs.set(key, R"({"deviceId": "dev-1", "names": "nope"})");
  std::optional<CachedProfileNames> odd = readCachedProfileNames(prefs, key);
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->names, ProfileNames(5));
  EXPECT_TRUE(profileNamesCacheExpired(*odd, clock.nowMs())) << "an entry of unknown age is old";
}

TEST_F(ProfileNamesFixture, SaveSendsTheCleanNameAndUpdatesOnlyTheSameRigsCache) {
  // Captured by reference, so assigning to it further down changes what the fake server answers to
  // the next save.
  Json stored = "Morning";
  backend.onRpc["set_profile_name"] = [&stored](const Json&) -> FakeBackend::R<Json> {
    return stored;
  };
  // The cache has to exist first, because the checks below look for a change in an entry that is
  // already there.
  writeCachedProfileNames(prefs, {"dev-1", ProfileNames(5), key, clock.nowMs()});

  auto saved =
      runToCompletion(clock, saveProfileName(backend, prefs, "dev-1", key, 1, " Morn\u202Eing "));
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(*saved, "Morning");
  EXPECT_EQ(backend.rpcsOf("set_profile_name").at(0),
            Json::parse(R"({"p_device": "dev-1", "p_slot": 1, "p_name": "Morning"})"));
  EXPECT_EQ(readCachedProfileNames(prefs, key)->names.at(0), "Morning");

  // The request carries an empty text, but the server answers null, and it is the null that ends
  // up as an empty slot in the result and the cache.
  stored = nullptr;
  auto cleared = runToCompletion(clock, saveProfileName(backend, prefs, "dev-1", key, 1, ""));
  ASSERT_TRUE(cleared.ok());
  EXPECT_EQ(*cleared, std::nullopt) << "an empty name clears the slot";
  EXPECT_EQ(backend.rpcsOf("set_profile_name").at(1)["p_name"], "");
  EXPECT_EQ(readCachedProfileNames(prefs, key)->names.at(0), std::nullopt);

  stored = "Other";
  // The same key is used with another device id, as when a rig is replaced by one with the same
  // serial or name. The save succeeds, yet the cached names of "dev-1" must not take the new one.
  ASSERT_TRUE(
      runToCompletion(clock, saveProfileName(backend, prefs, "dev-2", key, 2, "Other")).ok());
  EXPECT_EQ(readCachedProfileNames(prefs, key)->names.at(1), std::nullopt)
      << "a cache of another rig stays as it was";

  backend.onRpc["set_profile_name"] = [](const Json&) -> FakeBackend::R<Json> {
    return fail(FakeBackend::error("That rig is not on your profile.", "P0001"));
  };
  EXPECT_FALSE(runToCompletion(clock, saveProfileName(backend, prefs, "dev-1", key, 3, "x")).ok());
}

TEST_F(ProfileNamesFixture, ClearingRemovesEveryCachedRigAndNothingElse) {
  const std::string other = "switch2_profile_names_switchgo_n_Travel";
  writeCachedProfileNames(prefs, {"dev-1", ProfileNames(5), key, clock.nowMs()});
  writeCachedProfileNames(prefs, {"dev-2", ProfileNames(5), other, clock.nowMs()});
  // Writes the first key a second time, so clearing is also tried after a repeated write of one
  // rig.
  writeCachedProfileNames(prefs, {"dev-1", ProfileNames(5), key, clock.nowMs()});
  prefs.set("switch2_profile_modes", "[161]");
  clearProfileNameCache(prefs);
  EXPECT_FALSE(readCachedProfileNames(prefs, key));
  EXPECT_FALSE(readCachedProfileNames(prefs, other));
  EXPECT_FALSE(prefs.get(PROFILE_NAMES_CACHE_INDEX));
  EXPECT_EQ(prefs.values.size(), 1U) << "other preferences stay";

  // An index that was tampered with never removes keys outside the cache.
  prefs.set(PROFILE_NAMES_CACHE_INDEX, R"(["switch2_profile_modes", 7, "x"])");
  clearProfileNameCache(prefs);
  EXPECT_TRUE(prefs.get("switch2_profile_modes"));
}

}  // namespace
}  // namespace trovik::community
