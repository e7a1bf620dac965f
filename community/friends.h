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

// Refused before anything is sent (a miss would count against the hourly limit).
inline constexpr const char* FRIEND_CODE_INVALID =
    "A friend code is 8 characters: the digits 2 to 9 and the letters A to Z without I, L and O.";

// The code as it is sent: trimmed, ASCII letters in upper case (nothing else changes, so no
// character is cut or turned into a code symbol).
std::string normalizeFriendCode(const std::string& typed);
// FRIEND_CODE_INVALID unless the normalised code is 8 symbols of the code alphabet.
std::optional<std::string> friendCodeProblem(const std::string& typed);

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
