/*
 * Keeps a session across runs with a marker in the preferences and the record itself in the secret
 * store. The marker gates every read: load() looks at it first and turns to the secret store only
 * when it is there. So save() sets it last, and forget() removes it first.
 */
#include "community/session_vault.h"

namespace trovik::community {

SessionVault::SessionVault(SecretStore& secrets, PreferenceStore& prefs, Logger& log)
    : secrets_(secrets), prefs_(prefs), log_(log) {}

Task<StoredSession> SessionVault::load() {
  if (!prefs_.get(SESSION_MARKER_KEY)) co_return std::nullopt;
  const SecretRead stored = co_await secrets_.read(SESSION_SECRET_KEY);
  // No answer from the store is an error, kept apart from an answer without a record, which means
  // no session.
  if (!stored.ok()) {
    log_.log("backend: the stored session could not be read: " + stored.error());
    co_return fail(std::string(SECRET_STORE_SILENT));
  }
  if (!stored->has_value()) co_return std::nullopt;
  auto session = sessionFromStored(**stored);
  if (!session) log_.log("backend: stored session is unreadable");
  co_return session;
}

Task<void> SessionVault::save(AuthSession session) {
  const bool written = co_await secrets_.write(SESSION_SECRET_KEY, storedSession(session));
  if (!written) {
    log_.log("backend: could not store the session");
    co_return;
  }
  // Reached only after a successful write, so a failed first save leaves no marker pointing at
  // nothing.
  prefs_.set(SESSION_MARKER_KEY, "1");
}

Task<void> SessionVault::forget() {
  prefs_.remove(SESSION_MARKER_KEY);
  const bool removed = co_await secrets_.remove(SESSION_SECRET_KEY);
  if (!removed) log_.log("backend: could not remove the stored session");
}

}  // namespace trovik::community
