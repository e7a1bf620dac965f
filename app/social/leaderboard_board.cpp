/*
 * Holds one leaderboard selection with its entries and turns them into the page's JSON. select()
 * checks and stores the selection, then waits for load(), which calls the listener before the
 * fetch and again once the entries or the error are kept. generation_ ties an answer to the load
 * that asked for it, so load() and reset() may run while an earlier fetch still waits.
 */
#include "app/social/leaderboard_board.h"

#include <utility>

#include "community/describe_error.h"
#include "community/format_duration.h"

namespace trovik::app {

namespace {

// Whole seconds of a count that may be fractional, negative or out of range.
std::string durationText(double seconds) {
  // Written as a negation so that NaN, which fails every comparison, gives zero too.
  if (!(seconds > 0)) return community::formatDuration(0);
  // Casting a double beyond the 64-bit range is undefined, so large counts are capped first; 90.7
  // passes both checks and becomes 90.
  if (seconds > 1e15) return community::formatDuration(static_cast<std::int64_t>(1e15));
  return community::formatDuration(static_cast<std::int64_t>(seconds));
}

}  // namespace

LeaderboardBoard::LeaderboardBoard(community::Backend& backend) : backend_(backend) {}

void LeaderboardBoard::notify() {
  if (changed_) changed_();
}

Task<bool> LeaderboardBoard::select(std::string scope, std::string window) {
  if (!community::isLeaderboardScope(scope) || !community::isLeaderboardWindow(window))
    co_return false;
  scope_ = std::move(scope);
  window_ = std::move(window);
  co_await load();
  co_return true;
}

Task<void> LeaderboardBoard::load() {
  const int generation = ++generation_;
  loading_ = true;
  error_.reset();
  notify();
  community::BackendResult<std::vector<community::LeaderboardEntry>> answer =
      co_await community::fetchLeaderboard(backend_, window_, scope_);
  // A newer load() or a reset() owns the state now, so even loading_ is left alone.
  if (generation != generation_) co_return;
  if (answer.ok()) {
    entries_ = std::move(*answer);
  } else {
    error_ = community::describeError(answer.error());
  }
  expanded_.clear();
  loading_ = false;
  notify();
}

void LeaderboardBoard::toggle(const std::string& userId) {
  if (expanded_.erase(userId) == 0) expanded_.insert(userId);
  notify();
}

void LeaderboardBoard::reset() {
  // Makes a fetch still under way stale, so its answer can't refill the cleared board.
  ++generation_;
  scope_ = "global";
  window_ = "lifetime";
  loading_ = false;
  error_.reset();
  entries_.clear();
  expanded_.clear();
  notify();
}

Json LeaderboardBoard::toJson() const {
  Json entries = Json::array();
  for (const community::LeaderboardEntry& entry : entries_) {
    Json j = community::toJson(entry);
    j["expanded"] = expanded_.count(entry.userId) != 0;
    j["durationText"] = durationText(entry.seconds);
    j["freshnessLabel"] =
        entry.freshness ? Json(community::freshnessLabel(*entry.freshness)) : Json(nullptr);
    for (std::size_t i = 0; i < entry.devices.size(); ++i)
      j["devices"][i]["durationText"] = durationText(entry.devices[i].seconds);
    entries.push_back(std::move(j));
  }
  Json j = Json::object();
  j["scope"] = scope_;
  j["window"] = window_;
  j["loading"] = loading_;
  j["error"] = error_ ? Json(*error_) : Json(nullptr);
  j["entries"] = std::move(entries);
  return j;
}

}  // namespace trovik::app
