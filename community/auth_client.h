#pragma once

#include <functional>
#include <optional>
#include <string>

#include "community/auth_session.h"
#include "community/backend.h"
#include "community/backend_settings.h"
#include "community/session_vault.h"
#include "core/clock.h"
#include "core/http_transport.h"
#include "core/listener_list.h"
#include "core/log.h"
#include "core/shared_one_shot.h"
#include "core/task_set.h"

namespace trovik::community {

// The session side of the backend client: sign-up, sign-in, sign-out, and a session that is
// loaded once from the vault and refreshed before its access token runs out (a timer on the
// clock, and a check before each request), one refresh at a time.
class AuthClient {
 public:
  // Refresh this long before the access token expires.
  static constexpr Duration REFRESH_MARGIN{60'000};
  // After a refresh that got no usable answer, try again this much later.
  static constexpr Duration REFRESH_RETRY{30'000};
  // A token the service says expires at once (expires_in 0 or less) is refreshed again no
  // sooner than this: never in a loop.
  static constexpr Duration MIN_REFRESH_GAP{30'000};

  AuthClient(Clock& clock, HttpTransport& http, SessionVault& vault, Logger& log,
             const BackendSettings& settings);

  Task<BackendResult<AuthAnswer>> signUp(std::string email, std::string password);
  Task<BackendResult<AuthAnswer>> signIn(std::string email, std::string password);
  // Forgets the session here first, then ends it at the service; a failing service call is
  // logged only, since this device is signed out either way.
  Task<void> signOut();

  // The session's user, without a request unless the token needs refreshing. An error while
  // a stored session got no answer from the secret store.
  Task<BackendResult<std::optional<AuthUser>>> user();
  // False while a session is stored that the secret store gave no answer for.
  Task<bool> sessionReadable();
  // The next call reads a stored session that got no answer once more.
  void rereadStoredSession();
  // The user as the service sees the session (GET /user). A session the service no longer
  // knows is forgotten and gives none.
  Task<BackendResult<std::optional<AuthUser>>> fetchUser();

  // The bearer for a request: the session's access token (refreshed first when it is about to
  // expire), or the anonymous key without a session.
  Task<std::string> bearer();
  // A request was refused with `rejected` as an expired or invalid token: the refreshed token
  // (refreshing unless that happened meanwhile), or none when no session is left.
  Task<std::optional<std::string>> tokenAfterRejection(std::string rejected);

  Subscription onUserChanged(std::function<void(const std::optional<AuthUser>&)> fn) {
    return userChanged_.add(std::move(fn));
  }
  // A new access token (after a refresh or sign-in), for the realtime channels.
  Subscription onTokenChanged(std::function<void(const std::string&)> fn) {
    return tokenChanged_.add(std::move(fn));
  }

 private:
  enum class Refresh { Refreshed, Failed, Ended };

  Task<bool> ensureLoaded();
  Task<void> loadOnce(SharedOneShot<bool> done);
  Task<BackendResult<AuthAnswer>> passwordCall(HttpRequest request);
  Task<void> adopt(AuthSession session, bool userChanged);
  Task<void> endSession();
  void scheduleRefresh();
  Task<Refresh> refresh();
  Task<void> runRefresh(SharedOneShot<Refresh> flight);
  Task<Refresh> refreshWith(std::string refreshToken, bool mayRetry);
  Task<Refresh> afterRefreshRace(std::string usedToken, bool mayRetry);
  bool nearExpiry() const;
  bool refreshedLately() const;

  Clock& clock_;
  HttpTransport& http_;
  SessionVault& vault_;
  Logger& log_;
  const BackendSettings& settings_;
  std::optional<AuthSession> session_;
  // When the last refresh succeeded (clock ms).
  std::optional<std::int64_t> refreshedAt_;
  bool loaded_ = false;
  // A session is stored but the secret store gave no answer for it; stays until the user asks
  // again or signs out.
  bool storeSilent_ = false;
  std::optional<SharedOneShot<bool>> loading_;
  std::optional<SharedOneShot<Refresh>> refreshing_;
  Timer refreshTimer_;
  ListenerList<void(const std::optional<AuthUser>&)> userChanged_;
  ListenerList<void(const std::string&)> tokenChanged_;
  // Last member: its work is cancelled before the members it uses go.
  TaskSet tasks_;
};

}  // namespace trovik::community
