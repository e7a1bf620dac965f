/*
 * Tests the friend calls and the parsers for the rows they work on. The parsers get hand-written
 * JSON with broken rows mixed in, which must be skipped without losing the good ones. The calls
 * run against FakeBackend, whose recorded RPCs show what was sent and, for a bad friend code, that
 * nothing was. Codes are trimmed and raised first, then checked, then sent.
 */
#include "community/friends.h"

#include <gtest/gtest.h>

#include "community/profile_names.h"
#include "core/virtual_clock.h"
#include "tests/community/fake_backend.h"
#include "tests/support/run_task.h"

namespace trovik::community {
namespace {

using testing::FakeBackend;
using testing::runToCompletion;

TEST(FriendLists, SortsRowsIntoTheThreeLists) {
  const Json rows = Json::parse(R"([
    {"other_id": "a", "name": "Ann", "status": "accepted", "direction": "outgoing"},
    {"other_id": "b", "name": "Bo", "status": "accepted", "direction": "incoming"},
    {"other_id": "c", "name": "Cy", "status": "pending", "direction": "incoming"},
    {"other_id": "d", "name": "Di", "status": "pending", "direction": "outgoing"},
    {"other_id": null, "name": "Nobody", "status": "pending", "direction": "outgoing"},
    7
  ])");
  // Direction matters for accepted rows too: Ann, outgoing, is a friend, while Bo, incoming, lands
  // in none of the lists. The row without an id and the bare 7 are skipped, but an answer that is
  // not an array fails as a whole.
  BackendResult<FriendLists> lists = friendListsFromRows(rows);
  ASSERT_TRUE(lists.ok());
  EXPECT_EQ(lists->friends, (std::vector<Friend>{{"a", "Ann", "accepted", "outgoing"}}));
  EXPECT_EQ(lists->incoming, (std::vector<Friend>{{"c", "Cy", "pending", "incoming"}}));
  EXPECT_EQ(lists->outgoing, (std::vector<Friend>{{"d", "Di", "pending", "outgoing"}}));
  EXPECT_FALSE(friendListsFromRows(Json("x")).ok());
}

TEST(NormalizeFriendCode, TrimsAndRaisesAsciiLettersOnly) {
  EXPECT_EQ(normalizeFriendCode("  abcd2345 "), "ABCD2345");
  EXPECT_EQ(normalizeFriendCode("abcd23456789"), "ABCD23456789") << "too long is refused, not cut";
  EXPECT_EQ(normalizeFriendCode("abc"), "ABC");
  EXPECT_EQ(normalizeFriendCode("abcdefgä"), "ABCDEFGä") << "only ASCII is raised";
}

// Regression: codes were cut and raised per UTF-8 byte. "ABCDEFGÄ" ended in half a character
// and the JSON writer threw; "ÄBCDEFGH" went out as seven characters and used up a miss.
TEST(RequestFriend, ACodeThatIsNotEightSymbolsOfTheAlphabetIsRefusedUnsent) {
  VirtualClock clock;
  FakeBackend backend;
  // "ABCD2341" and "ABCDEFGO" have the right length but hold symbols outside the alphabet, 1 and
  // O. "ABCD 234" shows that an inner space is not trimmed away. The last code is eight bytes long
  // and ends in half a character, so a byte count alone would let it through.
  for (const char* code : {"ABCDEFGÄ", "ÄBCDEFGH", "abcdefgä", "ABCD234", "ABCD23456", "ABCD2341",
                           "ABCDEFGO", "ABCD 234", "", "ABCDEFG\xC3"}) {
    auto refused = runToCompletion(clock, requestFriend(backend, code));
    ASSERT_FALSE(refused.ok()) << code;
    EXPECT_EQ(refused.error().message, FRIEND_CODE_INVALID) << code;
  }
  // One backend served the whole loop, so this covers every refused code.
  EXPECT_TRUE(backend.rpcsOf("request_friend").empty());
  for (const char* code : {"abcdefgh", " 23456789 ", "ZYXWVUTS"}) {
    EXPECT_EQ(friendCodeProblem(code), std::nullopt) << code;
  }
}

TEST(RequestFriend, AnswersTheNameAddedOrTheBackendsRefusal) {
  VirtualClock clock;
  FakeBackend backend;
  Json answer = Json::parse(R"([{"other_id": "a", "name": "Ann", "status": "pending"}])");
  FakeBackend::R<Json> reply = answer;
  // The handler holds a reference, so each assignment to reply below changes what the next call
  // gets.
  backend.onRpc["request_friend"] = [&reply](const Json&) { return reply; };

  auto added = runToCompletion(clock, requestFriend(backend, " abcd2345"));
  ASSERT_TRUE(added.ok());
  EXPECT_EQ(*added, "Ann");
  EXPECT_EQ(backend.rpcsOf("request_friend").at(0), Json::parse(R"({"p_code": "ABCD2345"})"));

  // The request went through, so a missing name or an empty answer falls back to "Added" rather
  // than failing.
  reply = Json::parse(R"([{"other_id": "a", "name": null, "status": "accepted"}])");
  EXPECT_EQ(*runToCompletion(clock, requestFriend(backend, "ABCD2345")), "Added");
  reply = Json::array();
  EXPECT_EQ(*runToCompletion(clock, requestFriend(backend, "ABCD2345")), "Added");

  // The RPC itself succeeds here; the status in the row is what turns it into an error.
  reply = Json::parse(R"([{"other_id": null, "name": null, "status": "not_found"}])");
  auto unknown = runToCompletion(clock, requestFriend(backend, "ZZZZZZZZ"));
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().message, "No one has that friend code.");

  // A refusal from the backend keeps its code, so callers can tell a rate limit from an unknown
  // code.
  reply = fail(
      FakeBackend::error("Too many codes that matched nobody. Try again in an hour.", "PT429"));
  auto limited = runToCompletion(clock, requestFriend(backend, "ZZZZZZZZ"));
  ASSERT_FALSE(limited.ok());
  EXPECT_EQ(limited.error().code, "PT429");
}

TEST(FriendCalls, NameTheOtherUser) {
  VirtualClock clock;
  FakeBackend backend;
  // No handler is set, so the fake answers null, and both calls take that as success.
  EXPECT_TRUE(runToCompletion(clock, acceptFriend(backend, "a")).ok());
  EXPECT_TRUE(runToCompletion(clock, unfriend(backend, "b")).ok());
  EXPECT_EQ(backend.rpcsOf("accept_friend").at(0), Json::parse(R"({"p_requester": "a"})"));
  EXPECT_EQ(backend.rpcsOf("unfriend").at(0), Json::parse(R"({"p_other": "b"})"));
}

TEST(FriendRigRows, ReadEveryColumnAndSkipRowsWithoutIds) {
  const Json rows = Json::parse(R"([
    {"owner_id": "a", "owner_name": "Ann", "device_id": "d1", "device_type": "switchgo",
     "nickname": null, "updated_at": "2026-12-15T10:00:00Z", "total_cycles": 12,
     "total_seconds": "lots", "profile_names": ["Morning", "", 3, null, "Night", "extra"],
     "share_code": "CODE"},
    {"owner_id": "a", "device_id": null},
    {"owner_id": "b", "owner_name": "Bo", "device_id": "d2", "device_type": "switch2",
     "profile_names": null}
  ])");
  BackendResult<std::vector<FriendRigRow>> rigs = friendRigsFromRows(rows);
  ASSERT_TRUE(rigs.ok());
  ASSERT_EQ(rigs->size(), 2U);
  const FriendRigRow& first = (*rigs)[0];
  EXPECT_EQ(first.nickname, "");
  EXPECT_EQ(first.totalCycles, 12);
  EXPECT_EQ(first.totalSeconds, 0);
  ASSERT_TRUE(first.profileNames);
  // There are five slots and positions are kept: the empty text, the number and the null become
  // empty slots, "Night" stays fifth, and the sixth entry is dropped.
  EXPECT_EQ(*first.profileNames,
            (ProfileNames{"Morning", std::nullopt, std::nullopt, std::nullopt, "Night"}));
  EXPECT_EQ(first.shareCode, "CODE");
  // The row with a null device_id was skipped, so index 1 is Bo's. Null names leave the whole list
  // absent, not five empty slots.
  EXPECT_FALSE((*rigs)[1].profileNames) << "names hidden by their owner are none";
}

}  // namespace
}  // namespace trovik::community
