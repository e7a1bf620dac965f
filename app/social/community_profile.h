#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/social/friend_rigs.h"
#include "app/social/friends_refresh.h"
#include "app/social/pane_activity.h"
#include "community/backend.h"
#include "community/display_name.h"
#include "community/friends.h"
#include "core/clock.h"
#include "core/command_table.h"
#include "core/host_commands.h"
#include "core/task_set.h"
#include "rig/rig_state.h"

namespace trovik::app {

inline constexpr Duration PROFILE_NOTICE_FOR{2500};
inline constexpr const char* NAME_SENT = "Sent for review.";

// The profile pane's account and friends side: the display-name request, the friend lists
// with their actions and "Refresh", and a friend's rigs with copying one of their profiles
// into a slot of the user's rig. Every action, "Refresh" among them, runs under the Social
// view's one busy mark (PaneActivity); backend failures show their text in its error line,
// notices last 2.5 s. Everything the page draws is in toJson()
// ("profile:state"); every change calls the change listener.
class CommunityProfile {
 public:
  struct Deps {
    Clock& clock;
    community::Backend& backend;
    std::function<const rig::RigState&()> state;
    // Writes and verifies one profile on the connected rig.
    FriendCopy::Writer write;
    // The account's identity changed on the backend (a reviewed name): reload it.
    std::function<Task<void>()> reloadIdentity;
    // The view's busy mark and error line, shared with the account and the rigs.
    PaneActivity& activity;
    // The rig list of "Rigs & Sync", which loads with the pane.
    std::function<Task<void>()> loadRigs;
  };

  explicit CommunityProfile(Deps deps);
  CommunityProfile(const CommunityProfile&) = delete;
  CommunityProfile& operator=(const CommunityProfile&) = delete;

  void setChangeListener(std::function<void()> listener) { changed_ = std::move(listener); }
  void registerCommands(CommandTable& table);

  // The pane opened: the friend lists, the name request and the rig list, together.
  Task<void> load();
  // True when the request was stored (the page then empties its field).
  Task<bool> requestName(std::string name);
  // True when the request went out (the page then empties its field).
  Task<bool> addFriend(std::string code);
  Task<void> accept(std::string userId);
  // Ends a friendship, declines an incoming request or withdraws an outgoing one.
  Task<void> remove(std::string userId);
  // "Refresh": reloads the friend lists under the busy mark, then cools down.
  Task<bool> refresh();
  // The friend's rigs view replaces the pane until closed.
  Task<void> openRigs(std::string friendId, std::string friendName);
  void closeRigs();
  // Copies profile `profileSlot` of the open view's rig `deviceId` into the user's `target`.
  Task<bool> copy(std::string deviceId, int profileSlot, int target);
  // After every rig patch ("Copy" follows the connection).
  void onRigChange();
  // After sign-out: nothing of the old account stays.
  void reset();

  Json toJson() const;

 private:
  struct RigsView {
    std::string friendId;
    std::string friendName;
    bool loading = false;
    std::optional<std::string> error;
    std::vector<FriendRig> rigs;
  };

  bool begin();
  void end(std::optional<std::string> error = std::nullopt);
  Task<void> reloadFriends();
  void takeFriends(community::BackendResult<community::FriendLists> lists);
  void showNotice(std::string text);
  void notify();
  Json rigsViewJson() const;

  Deps d_;
  std::function<void()> changed_;
  bool loading_ = false;
  Subscription activityChanges_;
  std::optional<std::string> notice_;
  std::optional<community::NameRequest> nameRequest_;
  community::FriendLists lists_;
  std::optional<RigsView> view_;
  std::optional<std::string> connectedType_;
  // Each open view and each reset starts a generation; late answers of an older one are dropped.
  int generation_ = 0;
  // Each request of the friend lists; an answer older than the latest one is dropped, so a
  // reload that started before a change cannot bring back what the change removed.
  int friendsAsked_ = 0;
  Timer noticeTimer_;
  FriendsRefresh refresh_;
  FriendCopy copy_;
  TaskSet tasks_;  // last: no task outlives the members above
};

}  // namespace trovik::app
