#pragma once

#include <optional>
#include <string>
#include <vector>

#include "community/backend.h"
#include "core/host_commands.h"
#include "core/task.h"

namespace trovik::community {

struct Friend {
  std::string id;
  std::string name;
  std::string status;     // "accepted" or "pending"
  std::string direction;  // "incoming" or "outgoing"
  bool operator==(const Friend&) const = default;
};

// Accepted friendships (reported with direction "outgoing"), requests to the user and
// requests the user sent. An accepted friendship reported as "incoming" is in none.
struct FriendLists {
  std::vector<Friend> friends;
  std::vector<Friend> incoming;
  std::vector<Friend> outgoing;
};

inline constexpr std::size_t FRIEND_CODE_LENGTH = 8;
// The answer of a lookup whose code matched nobody (the backend counts those).
inline constexpr const char* FRIEND_CODE_UNKNOWN = "No one has that friend code.";

// The code as it is sent: trimmed, upper case, at most 8 characters.
std::string normalizeFriendCode(const std::string& typed);

BackendResult<FriendLists> friendListsFromRows(const Json& rows);

Task<BackendResult<FriendLists>> listFriends(Backend& backend);
// The display name of the user added, or "Added" when the answer names nobody.
Task<BackendResult<std::string>> requestFriend(Backend& backend, std::string code);
Task<BackendResult<void>> acceptFriend(Backend& backend, std::string userId);
Task<BackendResult<void>> unfriend(Backend& backend, std::string userId);

// One published rig of a friend as the backend answers it; the share code is decoded by the
// application (the profiles it holds are rig values).
struct FriendRigRow {
  std::string ownerId;
  std::string ownerName;
  std::string deviceId;
  std::string deviceType;
  std::string nickname;
  std::string updatedAt;
  double totalCycles = 0;
  double totalSeconds = 0;
  // Five entries when the owner shows profile names.
  std::optional<std::vector<std::optional<std::string>>> profileNames;
  std::string shareCode;
};

BackendResult<std::vector<FriendRigRow>> friendRigsFromRows(const Json& rows);
Task<BackendResult<std::vector<FriendRigRow>>> listFriendDevices(Backend& backend);

Json toJson(const Friend& entry);
Json toJson(const FriendLists& lists);

}  // namespace trovik::community
