#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "community/backend.h"

namespace trovik::community {

// A signed-in session: the tokens, when the access token runs out (Unix seconds) and whose
// it is.
struct AuthSession {
  std::string accessToken;
  std::string refreshToken;
  std::int64_t expiresAt = 0;
  AuthUser user;
  bool operator==(const AuthSession&) const = default;
};

// The session of a sign-up, sign-in or refresh answer ({access_token, refresh_token,
// expires_in, expires_at, user}), or none when the answer holds none. The expiry is taken
// from expires_in on our own clock (`nowMs`), so a skewed server clock does not matter.
std::optional<AuthSession> sessionFromAnswer(const Json& answer, std::int64_t nowMs);

// The user of an answer: "user" of a session, or the answer itself when it is a bare user.
std::optional<AuthUser> userFromAnswer(const Json& answer);

// The stored form (our own JSON) and back; a damaged record reads as none.
std::string storedSession(const AuthSession& session);
std::optional<AuthSession> sessionFromStored(const std::string& text);

}  // namespace trovik::community
