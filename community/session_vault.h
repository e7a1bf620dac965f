#pragma once

#include <optional>

#include "community/auth_session.h"
#include "core/log.h"
#include "core/preference_store.h"
#include "core/secret_store.h"

namespace trovik::community {

// The secret store's key of the session record.
inline constexpr const char* SESSION_SECRET_KEY = "backend-session";
// The preference that says a session is stored; it holds "1", never the session.
inline constexpr const char* SESSION_MARKER_KEY = "switch2_social_auth";

// The stored session, none when none is stored; an error when one is stored but the secret
// store gave no answer for it.
using StoredSession = Result<std::optional<AuthSession>>;

// Keeps the session in the secret store and the marker beside it in the preferences.
class SessionVault {
 public:
  SessionVault(SecretStore& secrets, PreferenceStore& prefs, Logger& log);

  // The stored session. Without the marker the secret store is not asked at all, so a user who
  // never signed in is never asked to unlock it.
  Task<StoredSession> load();
  // Stores the session; the marker is set once the secret store took it.
  Task<void> save(AuthSession session);
  // Removes session and marker.
  Task<void> forget();

 private:
  SecretStore& secrets_;
  PreferenceStore& prefs_;
  Logger& log_;
};

}  // namespace trovik::community
