/*
 * Drives the leaderboard code from raw backend answers to the texts shown on screen. Parsing turns
 * rows into ranked entries, and the JSON form of an entry adds a rig summary built from its device
 * types. The fetch is run on a virtual clock against a fake backend whose handlers stand in for
 * the server, so both the parameters sent and the handling of an error can be checked without a
 * network.
 */
#include "community/leaderboard.h"

#include <gtest/gtest.h>

#include "core/virtual_clock.h"
#include "tests/community/fake_backend.h"
#include "tests/support/run_task.h"

namespace trovik::community {
namespace {

using testing::FakeBackend;
using testing::runToCompletion;

TEST(SummarizeRigTypes, CountsSwitch2FirstAndLeavesOtherTypesOut) {
  // An absent summary means that no known type was found, which is why an empty list and a list
  // with only "toaster" give the same result. A count of one is written without a number: one
  // "switchgo" and two "switch2" give "2× Switch 2 · Switch Go", whatever their order in the
  // input.
  const std::vector<std::pair<std::vector<std::string>, std::optional<std::string>>> cases{
      {{}, std::nullopt},
      {{"switch2"}, "Switch 2"},
      {{"switchgo", "switch2", "switch2"}, "2× Switch 2 · Switch Go"},
      {{"switchgo", "switchgo", "switchgo"}, "3× Switch Go"},
      {{"toaster"}, std::nullopt},
      {{"toaster", "switchgo"}, "Switch Go"},
  };
  for (const auto& [types, expected] : cases) EXPECT_EQ(summarizeRigTypes(types), expected);
}

TEST(LeaderboardRows, RanksInAnswerOrderAndToleratesOddValues) {
  const Json rows = Json::parse(R"([
    {"user_id": "a", "name": "Ann", "cycles": 10, "seconds": 3600, "is_me": false,
     "device_types": ["switch2", "switchgo"],
     "devices": [{"type": "switch2", "cycles": 6, "seconds": 2000},
                 {"type": "switchgo", "cycles": 4, "seconds": 1600},
                 {"type": "mystery", "cycles": "x"}],
     "freshness": "fresh"},
    {"user_id": "b", "name": "Bo", "cycles": 10, "seconds": 3600, "is_me": true,
     "freshness": "ancient"},
    "not a row",
    {"user_id": "c", "name": "Cy", "cycles": "many", "seconds": null, "freshness": "stale"}
  ])");
  // The text element is skipped without failing the whole list, and it takes no rank: Cy is the
  // fourth element of the answer but gets rank 3.
  BackendResult<std::vector<LeaderboardEntry>> entries = leaderboardFromRows(rows);
  ASSERT_TRUE(entries.ok());
  ASSERT_EQ(entries->size(), 3U);
  const auto& ann = (*entries)[0];
  EXPECT_EQ(ann.rank, 1);
  EXPECT_FALSE(ann.isMe);
  EXPECT_EQ(ann.freshness, "fresh");
  ASSERT_EQ(ann.devices.size(), 3U);
  EXPECT_EQ(ann.devices[0], (LeaderboardRig{"switch2", "Switch 2", 6, 2000}));
  EXPECT_EQ(ann.devices[1].label, "Switch Go");
  // An unknown type keeps its raw name but is labelled like a Switch 2. The text in "cycles" and
  // the absent "seconds" both read as 0, so the rig stays in the list.
  EXPECT_EQ(ann.devices[2], (LeaderboardRig{"mystery", "Switch 2", 0, 0}));
  const auto& bo = (*entries)[1];
  EXPECT_EQ(bo.rank, 2) << "equal numbers still rank by answer order";
  EXPECT_TRUE(bo.isMe);
  EXPECT_FALSE(bo.freshness) << "an unknown freshness shows no dot";
  EXPECT_TRUE(bo.deviceTypes.empty());
  EXPECT_TRUE(bo.devices.empty());
  const auto& cy = (*entries)[2];
  EXPECT_EQ(cy.rank, 3);
  EXPECT_EQ(cy.cycles, 0);
  EXPECT_EQ(cy.seconds, 0);
  // Cy's row has no device types, so the summary is a JSON null rather than an empty text.
  EXPECT_EQ(toJson(cy)["rigSummary"], Json(nullptr));
  EXPECT_EQ(toJson(ann)["rigSummary"], "Switch 2 · Switch Go");

  EXPECT_FALSE(leaderboardFromRows(Json::object()).ok()) << "a non-list answer is an error";
}

TEST(LeaderboardLabels, AreTheScreenTexts) {
  EXPECT_EQ(leaderboardWindowLabel("lifetime"), "All time");
  EXPECT_EQ(leaderboardWindowLabel("monthly"), "This month");
  EXPECT_EQ(leaderboardWindowLabel("weekly"), "This week");
  EXPECT_EQ(leaderboardScopeLabel("global"), "Global");
  EXPECT_EQ(leaderboardScopeLabel("friends"), "Friends");
  EXPECT_EQ(freshnessLabel("fresh"), "Synced in the last week");
  EXPECT_EQ(freshnessLabel("aging"), "Last synced 1 to 4 weeks ago");
  EXPECT_EQ(freshnessLabel("stale"), "Not synced in 30+ days");
  EXPECT_EQ(freshnessLabel("other"), "");
}

TEST(FetchLeaderboard, SendsWindowScopeAndLimitAndPassesErrorsOn) {
  VirtualClock clock;
  FakeBackend backend;
  backend.onRpc["get_leaderboard"] = [](const Json&) -> FakeBackend::R<Json> {
    return Json::parse(R"([{"user_id": "a", "name": "Ann", "cycles": 1, "seconds": 2}])");
  };
  auto entries = runToCompletion(clock, fetchLeaderboard(backend, "weekly", "friends"));
  ASSERT_TRUE(entries.ok());
  EXPECT_EQ(entries->size(), 1U);
  // The call above gives no limit, so the 100 comes from the fetch itself.
  EXPECT_EQ(backend.rpcsOf("get_leaderboard").at(0),
            Json::parse(R"({"p_window": "weekly", "p_scope": "friends", "p_limit": 100})"));

  // Replaces the first handler under the same name, so the next call gets a failure. That call
  // also relies on the default window and scope.
  backend.onRpc["get_leaderboard"] = [](const Json&) -> FakeBackend::R<Json> {
    return fail(FakeBackend::error("boom", "XX000"));
  };
  auto failed = runToCompletion(clock, fetchLeaderboard(backend));
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, "boom");
}

}  // namespace
}  // namespace trovik::community
