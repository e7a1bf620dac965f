#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "community/backend.h"
#include "community/leaderboard.h"
#include "core/host_commands.h"
#include "core/task.h"

namespace trovik::app {

// The board pane of the Social view: the chosen scope and window, the loading mark, the
// error line, the entries and which rows are expanded. Every change of the selection loads
// that board; an answer for a selection replaced meanwhile is dropped.
class LeaderboardBoard {
 public:
  explicit LeaderboardBoard(community::Backend& backend);
  LeaderboardBoard(const LeaderboardBoard&) = delete;
  LeaderboardBoard& operator=(const LeaderboardBoard&) = delete;

  void setChangeListener(std::function<void()> listener) { changed_ = std::move(listener); }

  // "global" or "friends", and "lifetime", "monthly" or "weekly"; false (nothing loads) for
  // other values.
  Task<bool> select(std::string scope, std::string window);
  // Loads the current selection again (opening the tab, or choosing the tab shown).
  Task<void> load();
  // Expands or collapses an entry's per-rig lines.
  void toggle(const std::string& userId);
  // Back to "Global", "All time", nothing expanded (leaving the tab or the view).
  void reset();

  Json toJson() const;

 private:
  void notify();

  community::Backend& backend_;
  std::function<void()> changed_;
  std::string scope_ = "global";
  std::string window_ = "lifetime";
  bool loading_ = false;
  std::optional<std::string> error_;
  std::vector<community::LeaderboardEntry> entries_;
  std::set<std::string> expanded_;
  int generation_ = 0;
};

}  // namespace trovik::app
