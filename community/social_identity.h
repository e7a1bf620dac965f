#pragma once

#include <string>

#include "community/backend.h"
#include "core/host_commands.h"

namespace trovik::community {

// The signed-in user as the screens see it.
struct SocialIdentity {
  std::string userId;
  // The approved display name, else "Anonymous #" and the account's number.
  std::string displayName;
  std::string friendCode;
  bool showOnGlobal = false;
  bool publishProfiles = false;
  bool showDeviceNames = false;
  bool showProfileNames = false;
  bool syncAppSettings = false;
  bool hasApprovedName = false;
  bool operator==(const SocialIdentity&) const = default;
};

// The identity from its profile row (the columns of `profiles`) and friend code; an error
// when the row is not an object with a text id, or the code is neither text nor null.
BackendResult<SocialIdentity> identityFromProfile(const Json& row, const Json& friendCode);
// {userId, displayName, friendCode, showOnGlobal, …} as the page reads it.
Json toJson(const SocialIdentity& identity);

}  // namespace trovik::community
