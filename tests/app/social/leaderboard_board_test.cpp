/*
 * Tests how a LeaderboardBoard loads the ranking for a chosen scope and time window. The fake
 * answer puts both parameters into the entry's name, so a name such as "friends/weekly" shows
 * which request the displayed list came from. Holding the backend call lets two selections
 * overlap.
 */
#include "app/social/leaderboard_board.h"

#include <gtest/gtest.h>

#include "core/virtual_clock.h"
#include "tests/community/fake_backend.h"
#include "tests/support/run_task.h"

namespace trovik::app {
namespace {

using testing::FakeBackend;

Json boardRows(const std::string& name) {
  Json rows = Json::array();
  rows.push_back(Json::parse(R"({"user_id": "u1", "cycles": 5, "seconds": 60,
    "device_types": ["switch2", "switchgo"],
    "devices": [{"type": "switch2", "cycles": 3, "seconds": 30}, {"type": "switchgo", "cycles": 2, "seconds": 30}]})"));
  rows[0]["name"] = name;
  return rows;
}

struct LeaderboardBoardFixture : ::testing::Test {
  LeaderboardBoardFixture() {
    backend.onRpc["get_leaderboard"] = [](const Json& params) -> FakeBackend::R<Json> {
      return boardRows(params["p_scope"].get<std::string>() + "/" +
                       params["p_window"].get<std::string>());
    };
  }
  VirtualClock clock;
  FakeBackend backend;
  LeaderboardBoard board{backend};
};

TEST_F(LeaderboardBoardFixture, LoadsEachSelectionAndCollapsesItsRows) {
  // load() uses the selection in force, which starts as global and lifetime.
  testing::runToCompletion(clock, board.load());
  EXPECT_EQ(board.toJson()["entries"][0]["name"], "global/lifetime");
  board.toggle("u1");
  EXPECT_TRUE(board.toJson()["entries"][0]["expanded"]);
  EXPECT_TRUE(testing::runToCompletion(clock, board.select("friends", "weekly")));
  const Json state = board.toJson();
  EXPECT_EQ(state["entries"][0]["name"], "friends/weekly");
  EXPECT_FALSE(state["entries"][0]["expanded"]) << "a new board starts collapsed";
  EXPECT_FALSE(state["loading"]);
  // The scope is checked before a request goes out, so the count stays at 2: one from load(), one
  // from the valid select().
  EXPECT_FALSE(testing::runToCompletion(clock, board.select("town", "weekly")));
  EXPECT_EQ(backend.rpcsOf("get_leaderboard").size(), 2U) << "an unknown scope loads nothing";
  board.reset();
  EXPECT_EQ(board.toJson()["scope"], "global");
  EXPECT_EQ(board.toJson()["window"], "lifetime");
}

TEST_F(LeaderboardBoardFixture, DropsTheAnswerOfAReplacedSelection) {
  backend.held.insert("get_leaderboard");
  Task<bool> first = board.select("global", "weekly");
  first.start();
  Task<bool> second = board.select("global", "monthly");
  second.start();
  EXPECT_TRUE(board.toJson()["loading"]);
  // Answers the older request, weekly. The board must ignore it and stay loading, since monthly is
  // still on its way.
  ASSERT_TRUE(backend.releaseOne());
  EXPECT_TRUE(board.toJson()["entries"].empty()) << "the weekly answer came too late";
  EXPECT_TRUE(board.toJson()["loading"]);
  ASSERT_TRUE(backend.releaseOne());
  EXPECT_EQ(board.toJson()["entries"][0]["name"], "global/monthly");
  EXPECT_FALSE(board.toJson()["loading"]);
}

TEST_F(LeaderboardBoardFixture, AFailureShowsItsTextAboveThePreviousList) {
  testing::runToCompletion(clock, board.load());
  // Replaces the handler after a good load, so the board has a list to keep when the next one
  // fails.
  backend.onRpc["get_leaderboard"] = [](const Json&) -> FakeBackend::R<Json> {
    return fail(FakeBackend::error("Unknown leaderboard window", "22023"));
  };
  testing::runToCompletion(clock, board.select("global", "weekly"));
  // The backend's code follows the message in brackets, and the one entry loaded before stays in
  // the list.
  EXPECT_EQ(board.toJson()["error"], "Unknown leaderboard window (22023)");
  EXPECT_EQ(board.toJson()["entries"].size(), 1U);
  EXPECT_FALSE(board.toJson()["loading"]);
}

}  // namespace
}  // namespace trovik::app
