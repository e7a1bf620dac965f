/*
 * Runs a CommunityProfile against a fake backend and a virtual clock and checks the JSON it serves
 * to the pane. ProfileWorld supplies what the pane depends on: backend answers, the connected rig,
 * the profile write and the identity reload, with members the test may change between steps.
 * Actions are coroutines: runToCompletion() drives one to its end, while start() with a held
 * backend call stops one midway so that a second action can overlap it. The overlapping cases
 * check that stale answers and errors don't reach a list or view that has since changed.
 */
#include "app/social/community_profile.h"

#include <gtest/gtest.h>

#include "core/virtual_clock.h"
#include "rig/share_code.h"
#include "tests/community/fake_backend.h"
#include "tests/support/run_task.h"

namespace trovik::app {
namespace {

using testing::FakeBackend;
using testing::runToCompletion;

// details and hint stay empty, so the text the pane shows comes from the message and, where set,
// the code: "boom" with an empty code shows as "boom".
community::BackendError backendError(std::string message, std::string code, int status) {
  return {.message = std::move(message),
          .details = {},
          .hint = {},
          .code = std::move(code),
          .status = status};
}

Json friendRow(const std::string& id, const std::string& name, const std::string& status,
               const std::string& direction) {
  return {{"other_id", id}, {"name", name}, {"status", status}, {"direction", direction}};
}

// The profile pane over a fake backend: friend lists, the name request and friends' rigs
// answer from members the test sets; writes go to a fake that records them.
struct ProfileWorld {
  // The handlers read the members when they are called, so a test can change the answers after
  // construction.
  ProfileWorld() {
    backend.user = community::AuthUser{"u-1", "x"};
    backend.onRpc["list_friends"] = [this](const Json&) -> FakeBackend::R<Json> {
      ++listCalls;
      return friendRows;
    };
    backend.onRpc["list_friend_devices"] = [this](const Json&) -> FakeBackend::R<Json> {
      if (rigsError) return fail(*rigsError);
      return rigRows;
    };
    backend.onRpc["request_friend"] = [this](const Json&) -> FakeBackend::R<Json> {
      if (addError) return fail(*addError);
      return addAnswer;
    };
    backend.onQuery = [this](const community::TableQuery&) -> FakeBackend::R<Json> {
      return nameRow;
    };
    profile.setChangeListener([this] { ++changes; });
    state.connected = true;
    state.deviceType = rig::DeviceType::Switch2;
  }

  Json json() const { return profile.toJson(); }

  VirtualClock clock;
  FakeBackend backend;
  rig::RigState state;
  Json friendRows = Json::array();
  Json rigRows = Json::array();
  Json nameRow = nullptr;
  Json addAnswer = Json::array({{{"other_id", "u-2"}, {"name", "Bo"}, {"status", "pending"}}});
  std::optional<community::BackendError> addError;
  std::optional<community::BackendError> rigsError;
  std::vector<ProfileWrite> writes;
  bool confirm = true;
  // Runs inside the write callback, after the write is recorded and before its answer, so a test
  // can change the view in the middle of a copy.
  std::function<void()> duringWrite;
  int listCalls = 0;
  int identityReloads = 0;
  int changes = 0;
  PaneActivity activity;
  // Declared last because it is built from the members above: they exist before it and are
  // destroyed after it. loadRigs is left empty, so loading the pane has to work without it.
  CommunityProfile profile{{.clock = clock,
                            .backend = backend,
                            .state = [this]() -> const rig::RigState& { return state; },
                            .write = [this](ProfileWrite w) -> Task<bool> {
                              writes.push_back(w);
                              if (duringWrite) duringWrite();
                              co_return confirm;
                            },
                            .reloadIdentity = [this]() -> Task<void> {
                              ++identityReloads;
                              co_return;
                            },
                            .activity = activity,
                            .loadRigs = {}}};
};

TEST(CommunityProfile, LoadsTheListsAndTheNameRequest) {
  struct Case {
    const char* status;
    bool reloadsIdentity;
  };
  for (const Case& c : {Case{"pending", false}, Case{"rejected", true}, Case{"approved", true}}) {
    ProfileWorld w;
    // Status and direction together decide the list: accepted and outgoing becomes a friend,
    // pending goes to incoming or outgoing. Di, accepted but incoming, appears in none of the
    // three.
    w.friendRows = Json::array({friendRow("a", "Ann", "accepted", "outgoing"),
                                friendRow("b", "Bo", "pending", "incoming"),
                                friendRow("c", "Cy", "pending", "outgoing"),
                                friendRow("d", "Di", "accepted", "incoming")});
    w.nameRow = {{"requested_name", "Smoky"}, {"status", c.status}, {"reject_reason", "Taken"}};
    runToCompletion(w.clock, w.profile.load());
    const Json j = w.json();
    EXPECT_FALSE(j["loading"]);
    EXPECT_EQ(j["friends"], Json::parse(R"([{"id":"a","name":"Ann"}])"));
    EXPECT_EQ(j["incoming"], Json::parse(R"([{"id":"b","name":"Bo"}])"));
    EXPECT_EQ(j["outgoing"], Json::parse(R"([{"id":"c","name":"Cy"}])"));
    EXPECT_EQ(j["nameRequest"]["requestedName"], "Smoky");
    EXPECT_EQ(j["nameRequest"]["status"], c.status);
    // Pending leaves the count at 0; rejected and approved each reload the identity once.
    EXPECT_EQ(w.identityReloads, c.reloadsIdentity ? 1 : 0)
        << c.status << ": a reviewed request changes the name shown";
  }
}

TEST(CommunityProfile, AddingAFriendSendsTheCodeThenReloadsAndNotes) {
  ProfileWorld w;
  EXPECT_FALSE(runToCompletion(w.clock, w.profile.addFriend("abc123")))
      << "seven characters or fewer are not a code";
  EXPECT_TRUE(w.backend.rpcsOf("request_friend").empty());
  EXPECT_EQ(w.json()["error"], community::FRIEND_CODE_INVALID);

  // Spaces are trimmed and letters upper-cased, so " abcd2345 " goes out as ABCD2345, eight
  // characters.
  EXPECT_TRUE(runToCompletion(w.clock, w.profile.addFriend(" abcd2345 ")));
  ASSERT_EQ(w.backend.rpcsOf("request_friend").size(), 1U);
  EXPECT_EQ(w.backend.rpcsOf("request_friend")[0]["p_code"], "ABCD2345");
  EXPECT_EQ(w.listCalls, 1);
  EXPECT_EQ(w.json()["notice"], "Request sent to Bo.");
  EXPECT_FALSE(w.json()["busy"]);
  // The notice is timed from the end of the add: it is still there after 2499 ms and gone one
  // millisecond later, at 2500.
  w.clock.advanceTo(w.clock.nowMs() + 2499);
  EXPECT_EQ(w.json()["notice"], "Request sent to Bo.");
  w.clock.advanceTo(w.clock.nowMs() + 1);
  EXPECT_TRUE(w.json()["notice"].is_null()) << "notices last 2.5 s";
}

TEST(CommunityProfile, AddFailuresShowInTheErrorLine) {
  struct Case {
    Json answer;
    std::optional<community::BackendError> error;
    const char* shown;
  };
  // Two ways to fail: the call succeeds with a row whose status is not_found, or the backend
  // returns an error. For the error the code is added in brackets, so PT429 ends the shown text.
  // The empty answer of the second case is not read, because the handler checks addError first.
  const Case cases[] = {
      {Json::array({{{"other_id", nullptr}, {"name", nullptr}, {"status", "not_found"}}}),
       std::nullopt, "No one has that friend code."},
      {Json::array(),
       backendError("Too many codes that matched nobody. Try again in an hour.", "PT429", 429),
       "Too many codes that matched nobody. Try again in an hour. (PT429)"},
  };
  for (const Case& c : cases) {
    ProfileWorld w;
    w.addAnswer = c.answer;
    w.addError = c.error;
    EXPECT_FALSE(runToCompletion(w.clock, w.profile.addFriend("ABCD2345")));
    EXPECT_EQ(w.json()["error"], c.shown);
    EXPECT_TRUE(w.json()["notice"].is_null());
    EXPECT_FALSE(w.json()["busy"]);
  }
}

// Regression: "Refresh" ran outside the busy mark: Accept and Remove stayed enabled during the
// reload, and the reload's older answer could bring back a friend removed meanwhile.
TEST(CommunityProfile, RefreshRunsUnderTheBusyMarkAndHoldsTheOtherActions) {
  ProfileWorld w;
  w.friendRows = Json::array({friendRow("a", "Ann", "accepted", "outgoing")});
  // Keeps the list call unanswered until releaseOne(), which leaves the refresh suspended with the
  // busy mark on.
  w.backend.held.insert("list_friends");
  Task<bool> refresh = w.profile.refresh();
  refresh.start();
  ASSERT_FALSE(refresh.done());
  EXPECT_EQ(w.json()["busy"], Json(true)) << "Accept, Decline and Remove are disabled";
  EXPECT_EQ(w.json()["refreshLabel"], "…");
  // The refused press returns false at once; it has to, since the held call would keep a second
  // reload from ending.
  EXPECT_FALSE(runToCompletion(w.clock, w.profile.refresh())) << "one reload at a time";
  Task<void> removing = w.profile.remove("a");
  removing.start();
  EXPECT_TRUE(removing.done()) << "refused while the reload runs";
  // No unfriend call means that remove() gave up before reaching the backend, not that its answer
  // was ignored.
  EXPECT_TRUE(w.backend.rpcsOf("unfriend").empty());
  ASSERT_TRUE(w.backend.releaseOne());
  EXPECT_TRUE(refresh.done());
  EXPECT_TRUE(refresh.result());
  EXPECT_EQ(w.json()["busy"], Json(false));
  EXPECT_EQ(w.json()["friends"].size(), 1U);
  // The cooldown starts when the reload ends, so the full ten seconds are left here.
  EXPECT_EQ(w.json()["refreshLabel"], "10s");
}

// A reload answered after a later one began is dropped: the later one saw the change.
TEST(CommunityProfile, AnOlderFriendListAnswerDoesNotOverwriteANewerOne) {
  ProfileWorld w;
  w.friendRows = Json::array({friendRow("a", "Ann", "accepted", "outgoing")});
  w.backend.held.insert("list_friends");
  // The first list call stays open here, so its answer can arrive after the one remove() asks for.
  Task<void> opening = w.profile.load();
  opening.start();
  w.friendRows = Json::array();
  // New calls are answered at once from here on; the call already held stays held until
  // releaseOne().
  w.backend.held.clear();
  // Opening the pane doesn't hold the other actions, unlike refresh(): remove() must get through
  // and reload the list, or the held answer would not be the older one.
  runToCompletion(w.clock, w.profile.remove("a"));
  EXPECT_TRUE(w.json()["friends"].empty());
  // The held call answers as the backend did before the removal.
  w.friendRows = Json::array({friendRow("a", "Ann", "accepted", "outgoing")});
  ASSERT_TRUE(w.backend.releaseOne());
  while (!opening.done() && w.clock.nextDeadline() >= 0) w.clock.advanceTo(w.clock.nextDeadline());
  ASSERT_TRUE(opening.done());
  EXPECT_TRUE(w.json()["friends"].empty()) << "Ann stays removed";
}

TEST(CommunityProfile, NameRequestsAreCheckedThenNoted) {
  ProfileWorld w;
  Task<bool> naming = w.profile.requestName("ab");
  naming.start();
  ASSERT_TRUE(naming.done());
  EXPECT_FALSE(naming.result());
  EXPECT_EQ(w.json()["error"], "3 to 20 characters.");

  w.nameRow = {{"requested_name", "Smoky Joe"}, {"status", "pending"}};
  // Trims the ends but keeps the inner space; success also removes the error left by the refused
  // name.
  EXPECT_TRUE(runToCompletion(w.clock, w.profile.requestName("  Smoky Joe ")));
  EXPECT_EQ(w.json()["notice"], "Sent for review.");
  EXPECT_TRUE(w.json()["error"].is_null());
  EXPECT_EQ(w.json()["nameRequest"]["requestedName"], "Smoky Joe");
}

TEST(CommunityProfile, FriendsRigsViewShowsOnlyThatFriendsRigsWithTheirTexts) {
  ProfileWorld w;
  w.clock.advanceTo(1'800'000'000'000);
  rig::ShareEntries entries;
  // Array position 1 is slot 2 and position 3 is slot 4. The values are temperature, hold seconds,
  // mode and curve, and a curve point is temperature then time.
  entries[1] = rig::ShareEntry{600, 60, 1, {}};
  // The points are given latest first, which is what makes the sorting visible below: 0 s at 450,
  // then 30 s at 500.
  entries[3] = rig::ShareEntry{480, 40, 5, {{500, 30}, {450, 0}}};
  const std::string code = rig::encodeProfileShareCode(entries);
  w.rigRows = Json::array(
      {{{"owner_id", "ann"},
        {"owner_name", "Ann"},
        {"device_id", "d1"},
        {"device_type", "switchgo"},
        {"nickname", ""},
        {"total_cycles", 12},
        {"total_seconds", 7380},
        {"share_code", code},
        {"profile_names", Json::array({nullptr, "Morning", nullptr, nullptr, nullptr})}},
       {{"owner_id", "bo"}, {"device_id", "d2"}, {"device_type", "switch2"}, {"share_code", code}},
       {{"owner_id", "ann"},
        {"device_id", "d3"},
        {"device_type", "switch2"},
        {"nickname", "Desk"},
        {"share_code", "garbage"}}});
  runToCompletion(w.clock, w.profile.openRigs("ann", "Ann"));
  const Json view = w.json()["rigsView"];
  EXPECT_EQ(view["friendName"], "Ann");
  EXPECT_FALSE(view["loading"]);
  // Bo's row is filtered out by owner_id, although it came in the same answer, which leaves Ann's
  // d1 and d3 in answer order.
  ASSERT_EQ(view["rigs"].size(), 2U);
  const Json go = view["rigs"][0];
  EXPECT_EQ(go["title"], "Switch Go") << "the type label without a nickname";
  // 7380 seconds are 2 hours (7200) and 3 minutes (180).
  EXPECT_EQ(go["detail"], "12 cycles · 2h 3m");
  ASSERT_EQ(go["profiles"].size(), 2U);
  EXPECT_EQ(go["profiles"][0]["slot"], 2);
  // The names array is indexed from 0, so entry 1 names slot 2; a slot whose entry is null keeps a
  // null name.
  EXPECT_EQ(go["profiles"][0]["name"], "Morning");
  EXPECT_EQ(go["profiles"][0]["detail"], "600°F · 60s · Ascent");
  EXPECT_EQ(go["profiles"][1]["name"], nullptr);
  // For a custom curve the time shown is that of its last point, 30 s, not the entry's hold time
  // of 40 s.
  EXPECT_EQ(go["profiles"][1]["detail"], "Custom · 2 points · 30s");
  EXPECT_EQ(go["profiles"][1]["points"],
            Json::parse(R"([{"time":0,"temp":450},{"time":30,"temp":500}])"))
      << "sorted by time";
  EXPECT_EQ(view["rigs"][1]["title"], "Desk");
  // A code that can't be decoded doesn't drop the rig or fail the load; the rig is listed with its
  // own error.
  EXPECT_EQ(view["rigs"][1]["decodeError"], "Invalid code");

  w.profile.closeRigs();
  EXPECT_TRUE(w.json()["rigsView"].is_null());
}

TEST(CommunityProfile, AFailedRigsLoadShowsInTheViewAndALateAnswerIsDropped) {
  ProfileWorld w;
  w.rigsError = backendError("boom", "", 500);
  runToCompletion(w.clock, w.profile.openRigs("ann", "Ann"));
  EXPECT_EQ(w.json()["rigsView"]["error"], "boom");

  // The view closed while the list was on its way: it stays closed.
  w.backend.onRpc["list_friend_devices"] = [&w](const Json&) -> FakeBackend::R<Json> {
    // The answer handler closes the view while openRigs() is still waiting for it; applying the
    // rows then would bring the view back.
    w.profile.closeRigs();
    return Json::array();
  };
  runToCompletion(w.clock, w.profile.openRigs("ann", "Ann"));
  EXPECT_TRUE(w.json()["rigsView"].is_null());
}

TEST(CommunityProfile, CopiesTheChosenProfileIntoTheChosenSlot) {
  ProfileWorld w;
  rig::ShareEntries entries;
  entries[1] = rig::ShareEntry{600, 60, 1, {}};
  w.rigRows = Json::array({{{"owner_id", "ann"},
                            {"device_id", "d1"},
                            {"device_type", "switch2"},
                            {"share_code", rig::encodeProfileShareCode(entries)}}});
  runToCompletion(w.clock, w.profile.openRigs("ann", "Ann"));

  EXPECT_FALSE(runToCompletion(w.clock, w.profile.copy("d1", 3, 5))) << "no profile 3";
  EXPECT_FALSE(runToCompletion(w.clock, w.profile.copy("d9", 2, 5))) << "no such rig";
  // copy() looks at the rig state at the time of the call, so an open view doesn't keep copying
  // allowed once the rig is gone.
  w.state.connected = false;
  EXPECT_FALSE(runToCompletion(w.clock, w.profile.copy("d1", 2, 5))) << "no rig connected";
  EXPECT_TRUE(w.writes.empty());

  w.state.connected = true;
  EXPECT_TRUE(runToCompletion(w.clock, w.profile.copy("d1", 2, 5)));
  ASSERT_EQ(w.writes.size(), 1U);
  EXPECT_EQ(w.writes[0].profile, 5);
  EXPECT_EQ(w.writes[0].tempF, 600);
  // Mode 1 of the share code is written as mode code 177.
  EXPECT_EQ(w.writes[0].mode, 177);
  EXPECT_EQ(w.json()["rigsView"]["copied"], Json::parse(R"({"deviceId":"d1","slot":2})"));

  w.confirm = false;
  EXPECT_FALSE(runToCompletion(w.clock, w.profile.copy("d1", 2, 1)));
  EXPECT_EQ(w.json()["rigsView"]["error"], "The device didn't confirm the write. Try again.");
}

// Regression: "The device didn't confirm the write." of a failed copy showed in other
// friends' views and after sign-out.
TEST(CommunityProfile, AFailedCopysErrorStaysWithTheViewItCameFrom) {
  rig::ShareEntries entries;
  entries[1] = rig::ShareEntry{600, 60, 1, {}};
  const std::string code = rig::encodeProfileShareCode(entries);
  struct Case {
    const char* what;
    bool whileWriting;  // the view changes before the write's answer
    std::function<void(CommunityProfile&)> leave;
    const char* friendId;  // the view opened next
  };
  // Each case leaves the view in its own way and then opens one again; the last leaves while the
  // write is still unanswered.
  const Case cases[] = {
      {"another friend's view", false, [](CommunityProfile& p) { p.closeRigs(); }, "bo"},
      {"the same friend again", false, [](CommunityProfile& p) { p.closeRigs(); }, "ann"},
      {"sign-out", false, [](CommunityProfile& p) { p.reset(); }, "ann"},
      {"closed while writing", true, [](CommunityProfile& p) { p.closeRigs(); }, "bo"},
  };
  for (const Case& c : cases) {
    ProfileWorld w;
    w.rigRows = Json::array({{{"owner_id", "ann"},
                              {"device_id", "d1"},
                              {"device_type", "switch2"},
                              {"share_code", code}},
                             {{"owner_id", "bo"},
                              {"device_id", "d2"},
                              {"device_type", "switch2"},
                              {"share_code", code}}});
    runToCompletion(w.clock, w.profile.openRigs("ann", "Ann"));
    w.confirm = false;
    if (c.whileWriting) w.duringWrite = [&w, &c] { c.leave(w.profile); };
    EXPECT_FALSE(runToCompletion(w.clock, w.profile.copy("d1", 2, 5))) << c.what;
    if (!c.whileWriting) {
      // The error has to be there first, or its absence after leaving would prove nothing.
      EXPECT_EQ(w.json()["rigsView"]["error"], FRIEND_COPY_UNCONFIRMED) << c.what;
      c.leave(w.profile);
    }
    runToCompletion(w.clock, w.profile.openRigs(c.friendId, "Someone"));
    EXPECT_EQ(w.json()["rigsView"]["error"], Json()) << c.what;
    // Closing the view in the middle of a write must not leave the busy mark on.
    EXPECT_EQ(w.json()["busy"], Json(false)) << c.what;
  }
}

TEST(CommunityProfile, ResetForgetsTheAccount) {
  ProfileWorld w;
  w.friendRows = Json::array({friendRow("a", "Ann", "accepted", "outgoing")});
  w.nameRow = {{"requested_name", "Smoky"}, {"status", "pending"}};
  runToCompletion(w.clock, w.profile.load());
  runToCompletion(w.clock, w.profile.openRigs("a", "Ann"));
  w.profile.reset();
  const Json j = w.json();
  EXPECT_TRUE(j["friends"].empty());
  EXPECT_TRUE(j["nameRequest"].is_null());
  EXPECT_TRUE(j["rigsView"].is_null());
}

TEST(CommunityProfile, FollowsTheConnectedRig) {
  ProfileWorld w;
  w.profile.onRigChange();
  EXPECT_EQ(w.json()["connected"],
            Json::parse(R"({"deviceType":"switch2","typeLabel":"Switch 2"})"));
  w.state.connected = false;
  const int before = w.changes;
  w.profile.onRigChange();
  EXPECT_TRUE(w.json()["connected"].is_null());
  EXPECT_EQ(w.changes, before + 1);
  w.profile.onRigChange();
  EXPECT_EQ(w.changes, before + 1) << "no change, no event";
}

}  // namespace
}  // namespace trovik::app
