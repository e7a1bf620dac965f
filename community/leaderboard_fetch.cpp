// The board's one backend call; reading its answer (leaderboard.cpp) stays pure, for the
// backend-answer fuzz target.
#include <utility>

#include "community/leaderboard.h"

namespace trovik::community {

Task<BackendResult<std::vector<LeaderboardEntry>>> fetchLeaderboard(Backend& backend,
                                                                    std::string window,
                                                                    std::string scope, int limit) {
  Json params = Json::object();
  params["p_window"] = std::move(window);
  params["p_scope"] = std::move(scope);
  params["p_limit"] = limit;
  BackendResult<Json> answer = co_await backend.rpc("get_leaderboard", std::move(params));
  if (!answer.ok()) co_return fail(answer.error());
  co_return leaderboardFromRows(*answer);
}

}  // namespace trovik::community
