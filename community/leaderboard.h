#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "community/backend.h"
#include "core/host_commands.h"
#include "core/task.h"

namespace trovik::community {

// One rig of a board entry.
struct LeaderboardRig {
  std::string type;
  std::string label;  // "Switch Go" for "switchgo", "Switch 2" for anything else
  double cycles = 0;
  double seconds = 0;
  bool operator==(const LeaderboardRig&) const = default;
};

// One row of a board, ranked from 1 in the order of the answer.
struct LeaderboardEntry {
  std::string userId;
  std::string name;
  double cycles = 0;
  double seconds = 0;
  bool isMe = false;
  int rank = 0;
  std::vector<std::string> deviceTypes;
  std::vector<LeaderboardRig> devices;
  // "fresh", "aging" or "stale"; none for any other value.
  std::optional<std::string> freshness;
};

inline constexpr int LEADERBOARD_LIMIT = 100;

// "lifetime", "monthly", "weekly" and "global", "friends": the only values sent.
bool isLeaderboardWindow(std::string_view window);
bool isLeaderboardScope(std::string_view scope);
// "All time", "This month", "This week"; "Global", "Friends"; the freshness labels. Empty for
// other values.
std::string leaderboardWindowLabel(std::string_view window);
std::string leaderboardScopeLabel(std::string_view scope);
std::string freshnessLabel(std::string_view freshness);

// The board's answer rows as entries; rows that are not objects are skipped (they have no
// rank), missing or non-numeric counts read 0. A non-list answer is an error.
BackendResult<std::vector<LeaderboardEntry>> leaderboardFromRows(const Json& rows);

// "2× Switch 2 · Switch Go": Switch 2 rigs first, then Switch Go, other types left out; none
// for an empty list or when nothing remains.
std::optional<std::string> summarizeRigTypes(const std::vector<std::string>& types);

Task<BackendResult<std::vector<LeaderboardEntry>>> fetchLeaderboard(Backend& backend,
                                                                    std::string window = "lifetime",
                                                                    std::string scope = "global",
                                                                    int limit = LEADERBOARD_LIMIT);

Json toJson(const LeaderboardEntry& entry);

}  // namespace trovik::community
