/*
 * Checks how friends' rigs are decoded from backend rows, how a shared profile becomes a write,
 * and how FriendCopy carries the write out. The copy tests give FriendCopy the real
 * writeProfileAndVerify() over a fake rig, so a success can be compared with what the rig
 * recorded. The copier's listener saves its JSON on each change, which keeps states that are over
 * before the copy ends.
 */
#include "app/social/friend_rigs.h"

#include <gtest/gtest.h>

#include "app/profile_write.h"
#include "tests/app/fake_controller_rig.h"
#include "tests/support/memory_preference_store.h"
#include "tests/support/run_task.h"

namespace trovik::app {
namespace {

community::FriendRigRow rigRow(std::string owner, std::string device, std::string code) {
  community::FriendRigRow row;
  row.ownerId = std::move(owner);
  row.deviceId = std::move(device);
  row.shareCode = std::move(code);
  return row;
}

TEST(FriendRigDecoding, GoodEmptyAndCorruptCodes) {
  rig::ShareEntries entries;
  entries[1] = rig::ShareEntry{600, 60, 1, {}};
  // Each point is temperature then time; the position in the array is the slot less one, so this
  // is slot 4.
  entries[3] = rig::ShareEntry{480, 40, 5, {{500, 0}, {450, 30}, {400, 10}}};
  const std::string good = rig::encodeProfileShareCode(entries);
  // Encoding no profiles at all still gives a valid code, unlike "garbage": the first decodes to
  // an empty list, the second sets decodeError.
  const std::string empty = rig::encodeProfileShareCode(rig::ShareEntries{});

  const std::vector<community::FriendRigRow> rows{
      rigRow("ann", "d1", good), rigRow("bo", "d2", good), rigRow("ann", "d3", empty),
      rigRow("ann", "d4", "garbage")};
  const std::vector<FriendRig> anns = friendRigsOf(rows, "ann");
  ASSERT_EQ(anns.size(), 3U) << "only this friend's rigs, in answer order";

  EXPECT_FALSE(anns[0].decodeError);
  ASSERT_EQ(anns[0].profiles.size(), 2U);
  EXPECT_EQ(anns[0].profiles[0].slot, 2);
  EXPECT_EQ(anns[0].profiles[0].temperature, 600);
  EXPECT_EQ(anns[0].profiles[1].slot, 4);
  ASSERT_TRUE(anns[0].profiles[1].customCurve);
  EXPECT_EQ(anns[0].profiles[1].customCurve->size(), 3U);

  EXPECT_FALSE(anns[1].decodeError);
  EXPECT_TRUE(anns[1].profiles.empty()) << "a code without profiles has none";

  ASSERT_TRUE(anns[2].decodeError);
  EXPECT_EQ(*anns[2].decodeError, "Invalid code");
  EXPECT_TRUE(anns[2].profiles.empty());
}

TEST(FriendCopyWrite, UsesTheModeCodeAndTheCurveOnlyForCustom) {
  const rig::Curve curve{{500, 0}, {600, 5}};
  // The values are slot, temperature, hold seconds, mode and curve. The curve is left out of the
  // write because mode 1 is not custom; the target slot 5 takes the place of the source slot 2.
  const ProfileWrite ascent = friendCopyWrite({2, 600, 60, 1, curve}, 5);
  EXPECT_EQ(ascent.profile, 5);
  EXPECT_EQ(ascent.tempF, 600);
  EXPECT_EQ(ascent.mode, 177);
  EXPECT_EQ(ascent.holdSeconds, 60);
  EXPECT_FALSE(ascent.curve);
  const ProfileWrite custom = friendCopyWrite({2, 480, 40, 5, curve}, 1);
  EXPECT_EQ(custom.mode, 241);
  EXPECT_EQ(custom.curve, curve) << "the curve as decoded, no further limiting";
  EXPECT_EQ(friendCopyWrite({2, 480, 40, 7, std::nullopt}, 1).mode, 161);
}

struct FriendCopyFixture : ::testing::Test {
  FriendCopyFixture() {
    holds.load();
    copier.setChangeListener([this] { states.push_back(copier.toJson()); });
  }
  // The clock comes first and the copier last, because the later members are built from the
  // earlier ones or use them in a callback.
  VirtualClock clock;
  testing::MemoryPreferenceStore prefs;
  testing::FakeControllerRig rig{clock};
  HoldDurations holds{prefs, clock};
  FriendCopy copier{clock, [this](ProfileWrite write) {
                      return writeProfileAndVerify(clock, rig, holds, std::move(write));
                    }};
  std::vector<Json> states;
};

TEST_F(FriendCopyFixture, WritesAndVerifiesThenShowsCopiedFor2200Ms) {
  Task<bool> t = copier.copy("d1", {2, 600, 45, 1, std::nullopt}, 5);
  t.start();
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.front()["copying"], Json::parse(R"({"deviceId": "d1", "slot": 2})"));
  // Refused at once and not queued: the second task ends in start() while the first is still
  // writing.
  Task<bool> second = copier.copy("d1", {3, 500, 30, 0, std::nullopt}, 1);
  second.start();
  ASSERT_TRUE(second.done());
  EXPECT_FALSE(second.result()) << "one copy at a time";
  while (!t.done() && clock.nextDeadline() >= 0) clock.advanceTo(clock.nextDeadline());
  ASSERT_TRUE(t.done());
  EXPECT_TRUE(t.result());
  EXPECT_EQ(rig.record.profileTemps.at(5), 600);
  EXPECT_EQ(rig.record.profileModes.at(5), 177);
  const std::int64_t doneAt = clock.nowMs();
  EXPECT_EQ(copier.toJson()["copied"], Json::parse(R"({"deviceId": "d1", "slot": 2})"));
  EXPECT_EQ(copier.toJson()["copying"], Json(nullptr));
  // The mark is timed from the end of the copy: still shown at 2199 ms, gone at 2200.
  clock.advanceTo(doneAt + 2199);
  EXPECT_FALSE(copier.toJson()["copied"].is_null());
  clock.advanceTo(doneAt + 2200);
  EXPECT_TRUE(copier.toJson()["copied"].is_null());
  EXPECT_TRUE(copier.toJson()["error"].is_null());
}

TEST_F(FriendCopyFixture, AnUnconfirmedWriteShowsItsText) {
  // With the mode write refused the copy ends with an error, and the copying mark must go as well
  // or the pane would still look busy.
  rig.refuse["setProfileMode"] = true;
  const bool ok =
      testing::runToCompletion(clock, copier.copy("d1", {2, 600, 45, 1, std::nullopt}, 5));
  EXPECT_FALSE(ok);
  EXPECT_EQ(copier.toJson()["error"], "The device didn't confirm the write. Try again.");
  EXPECT_TRUE(copier.toJson()["copied"].is_null());
  EXPECT_TRUE(copier.toJson()["copying"].is_null());
  EXPECT_FALSE(testing::runToCompletion(clock, copier.copy("d1", {2, 600, 45, 1, std::nullopt}, 6)))
      << "slots are 1 to 5";
}

}  // namespace
}  // namespace trovik::app
