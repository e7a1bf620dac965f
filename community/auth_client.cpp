#include "community/auth_client.h"

#include <algorithm>

#include "community/auth_requests.h"
#include "community/backend_error.h"
#include "community/backend_http.h"
#include "community/send_request.h"
#include "core/settle_guard.h"

namespace trovik::community {

namespace {

bool succeeded(const HttpResponse& response) {
  return response.status >= 200 && response.status <= 299;
}

// The refresh token was used or is unknown: another program sharing the store may have
// refreshed first and stored the newer token.
bool mayBeRefreshRace(const BackendError& error) {
  return error.code == "refresh_token_already_used" || error.code == "refresh_token_not_found";
}

BackendError storeSilentError() {
  BackendError error;
  error.message = SECRET_STORE_SILENT;
  return error;
}

}  // namespace

AuthClient::AuthClient(Clock& clock, HttpTransport& http, SessionVault& vault, Logger& log,
                       const BackendSettings& settings)
    : clock_(clock),
      http_(http),
      vault_(vault),
      log_(log),
      settings_(settings),
      refreshTimer_(clock) {}

// True once the stored session is read (or none is stored). A load that ended by an
// exception is tried again by the next call.
Task<bool> AuthClient::ensureLoaded() {
  if (loaded_) co_return true;
  if (storeSilent_) co_return false;
  if (!loading_ || loading_->isSet()) {
    const SharedOneShot<bool> done;
    loading_ = done;
    tasks_.spawn(loadOnce(done));
  }
  const SharedOneShot<bool> waiting = *loading_;
  const bool read = co_await waiting;
  co_return read;
}

Task<void> AuthClient::loadOnce(SharedOneShot<bool> done) {
  const SettleGuard settle(done);
  StoredSession stored = co_await vault_.load();
  // A sign-in that finished meanwhile is newer than what was stored.
  if (!session_ && !stored.ok()) {
    storeSilent_ = true;
    done.set(false);
    co_return;
  }
  if (!session_) session_ = std::move(*stored);
  loaded_ = true;
  scheduleRefresh();
  done.set(true);
}

Task<bool> AuthClient::sessionReadable() {
  const bool read = co_await ensureLoaded();
  co_return read;
}

void AuthClient::rereadStoredSession() {
  if (!storeSilent_) return;
  storeSilent_ = false;
  loading_.reset();
}

// A session that could not be read is not written over: its account's recovery code may be
// nowhere else.
Task<BackendResult<AuthAnswer>> AuthClient::signUp(std::string email, std::string password) {
  const bool read = co_await ensureLoaded();
  if (!read) co_return fail(storeSilentError());
  auto answer = co_await passwordCall(signUpRequest(settings_, email, password));
  co_return answer;
}

Task<BackendResult<AuthAnswer>> AuthClient::signIn(std::string email, std::string password) {
  const bool read = co_await ensureLoaded();
  if (!read) co_return fail(storeSilentError());
  auto answer = co_await passwordCall(passwordGrantRequest(settings_, email, password));
  co_return answer;
}

Task<BackendResult<AuthAnswer>> AuthClient::passwordCall(HttpRequest request) {
  auto response = co_await sendRequest(http_, std::move(request));
  if (!response) co_return fail(response.error());
  if (!succeeded(*response)) co_return fail(errorFromResponse(*response));
  const Json body = Json::parse(response->body, nullptr, false);
  if (!body.is_object()) co_return fail(unreadableAnswerError(response->status));
  AuthAnswer answer{userFromAnswer(body), false};
  if (auto session = sessionFromAnswer(body, clock_.nowMs())) {
    answer.session = true;
    co_await adopt(std::move(*session), true);
  }
  co_return answer;
}

Task<void> AuthClient::adopt(AuthSession session, bool userChanged) {
  session_ = session;
  scheduleRefresh();
  co_await vault_.save(session);
  if (userChanged) userChanged_.notify(session.user);
  tokenChanged_.notify(session.accessToken);
}

Task<void> AuthClient::signOut() {
  const bool read = co_await ensureLoaded();
  if (!read) {
    // Signing out on purpose lets go of the session that could not be read.
    storeSilent_ = false;
    loading_.reset();
    co_await vault_.forget();
    co_return;
  }
  if (!session_) co_return;
  const std::string token = session_->accessToken;
  co_await endSession();
  auto response = co_await sendRequest(http_, logoutRequest(settings_, token));
  // The service no longer knowing the session or token counts as signed out too.
  const bool ended = response && (succeeded(*response) || response->status == 401 ||
                                  response->status == 403 || response->status == 404);
  if (!ended) log_.log("backend: sign-out at the service failed");
}

Task<void> AuthClient::endSession() {
  if (!session_) co_return;
  session_.reset();
  refreshTimer_.cancel();
  co_await vault_.forget();
  userChanged_.notify(std::nullopt);
}

Task<BackendResult<std::optional<AuthUser>>> AuthClient::user() {
  const bool read = co_await ensureLoaded();
  if (!read) co_return fail(storeSilentError());
  if (session_ && nearExpiry()) co_await refresh();
  if (!session_) co_return std::optional<AuthUser>();
  co_return std::optional<AuthUser>(session_->user);
}

Task<BackendResult<std::optional<AuthUser>>> AuthClient::fetchUser() {
  const bool read = co_await ensureLoaded();
  if (!read) co_return fail(storeSilentError());
  std::string token = co_await bearer();
  if (!session_) co_return std::optional<AuthUser>();
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto response = co_await sendRequest(http_, userRequest(settings_, token));
    if (!response) co_return fail(response.error());
    if (succeeded(*response)) {
      const Json body = Json::parse(response->body, nullptr, false);
      co_return userFromAnswer(body);
    }
    const BackendError error = errorFromResponse(*response);
    if (error.code == "session_not_found" || error.code == "user_not_found") {
      co_await endSession();
      co_return std::optional<AuthUser>();
    }
    if (error.code != "bad_jwt" || attempt > 0) co_return fail(error);
    auto next = co_await tokenAfterRejection(token);
    if (!next) co_return std::optional<AuthUser>();
    token = *next;
  }
  co_return std::optional<AuthUser>();
}

Task<std::string> AuthClient::bearer() {
  (void)co_await ensureLoaded();
  if (session_ && nearExpiry()) co_await refresh();
  co_return session_ ? session_->accessToken : settings_.anonKey;
}

// A token refreshed a moment ago that is rejected again is not refreshed again before the gap:
// a service that rejects its own new tokens would otherwise get a refresh with every request.
Task<std::optional<std::string>> AuthClient::tokenAfterRejection(std::string rejected) {
  (void)co_await ensureLoaded();
  if (session_ && session_->accessToken == rejected && !refreshedLately()) co_await refresh();
  if (!session_ || session_->accessToken == rejected) co_return std::nullopt;
  co_return session_->accessToken;
}

bool AuthClient::refreshedLately() const {
  return refreshedAt_ && clock_.nowMs() < *refreshedAt_ + MIN_REFRESH_GAP.count();
}

bool AuthClient::nearExpiry() const {
  if (refreshedLately()) return false;
  return clock_.nowMs() >= session_->expiresAt * 1000 - REFRESH_MARGIN.count();
}

void AuthClient::scheduleRefresh() {
  refreshTimer_.cancel();
  if (!session_) return;
  const std::int64_t left = session_->expiresAt * 1000 - clock_.nowMs();
  // Short-lived tokens are refreshed halfway, so the timer never spins on them.
  std::int64_t delay = std::max({left - REFRESH_MARGIN.count(), left / 2, std::int64_t{0}});
  if (refreshedAt_)
    delay = std::max(delay, *refreshedAt_ + MIN_REFRESH_GAP.count() - clock_.nowMs());
  refreshTimer_.start(Duration(delay), [this] {
    tasks_.spawn([](AuthClient* self) -> Task<void> { co_await self->refresh(); }(this));
  });
}

// A flight that ended by an exception was failed (so its waiters are not left waiting) and is
// replaced by the next call.
Task<AuthClient::Refresh> AuthClient::refresh() {
  if (!refreshing_ || refreshing_->isSet()) {
    const SharedOneShot<Refresh> flight;
    refreshing_ = flight;
    tasks_.spawn(runRefresh(flight));
  }
  const SharedOneShot<Refresh> waiting = *refreshing_;
  const Refresh outcome = co_await waiting;
  co_return outcome;
}

Task<void> AuthClient::runRefresh(SharedOneShot<Refresh> flight) {
  const SettleGuard settle(flight);
  Refresh outcome = Refresh::Ended;
  if (session_) outcome = co_await refreshWith(session_->refreshToken, true);
  if (outcome == Refresh::Failed) {
    refreshTimer_.start(REFRESH_RETRY, [this] {
      tasks_.spawn([](AuthClient* self) -> Task<void> { co_await self->refresh(); }(this));
    });
  }
  refreshing_.reset();
  flight.set(outcome);
}

Task<AuthClient::Refresh> AuthClient::refreshWith(std::string refreshToken, bool mayRetry) {
  auto response = co_await sendRequest(http_, refreshGrantRequest(settings_, refreshToken));
  // Signed out (or in as someone else) while the refresh was under way: that session wins.
  if (!session_) co_return Refresh::Ended;
  if (session_->refreshToken != refreshToken) co_return Refresh::Refreshed;
  if (response && succeeded(*response)) {
    const Json body = Json::parse(response->body, nullptr, false);
    if (auto next = sessionFromAnswer(body, clock_.nowMs())) {
      refreshedAt_ = clock_.nowMs();
      const bool otherUser = next->user.id != session_->user.id;
      co_await adopt(std::move(*next), otherUser);
      co_return Refresh::Refreshed;
    }
  }
  const BackendError error = !response ? response.error() : errorFromResponse(*response);
  if (response && response->status == 400) {
    if (mayBeRefreshRace(error)) {
      auto outcome = co_await afterRefreshRace(refreshToken, mayRetry);
      co_return outcome;
    }
    log_.log("backend: session refresh refused (" + error.code + "), signing out");
    co_await endSession();
    co_return Refresh::Ended;
  }
  log_.log("backend: session refresh failed (status " + std::to_string(error.status) + ")");
  co_return Refresh::Failed;
}

Task<AuthClient::Refresh> AuthClient::afterRefreshRace(std::string usedToken, bool mayRetry) {
  StoredSession loaded = co_await vault_.load();
  if (!session_ || session_->refreshToken != usedToken) co_return Refresh::Refreshed;
  // Without an answer from the secret store the newer session may be there: try later.
  if (!loaded.ok()) co_return Refresh::Failed;
  std::optional<AuthSession> stored = std::move(*loaded);
  if (!mayRetry || !stored || stored->refreshToken == usedToken) {
    log_.log("backend: session refresh refused (refresh token used), signing out");
    co_await endSession();
    co_return Refresh::Ended;
  }
  log_.log("backend: session was refreshed elsewhere, taking the stored one");
  const std::string nextToken = stored->refreshToken;
  session_ = std::move(*stored);
  if (!nearExpiry()) {
    scheduleRefresh();
    tokenChanged_.notify(session_->accessToken);
    co_return Refresh::Refreshed;
  }
  auto outcome = co_await refreshWith(nextToken, false);
  co_return outcome;
}

}  // namespace trovik::community
