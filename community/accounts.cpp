/*
 * Manages accounts whose only credential is a recovery code, from which both the e-mail address
 * and the password are derived. Signing up and signing in end alike: the code is kept, the profile
 * row is made sure of, and the identity is loaded, with the first failure returned at once. Two
 * preferences shadow state held elsewhere: a marker for the code in the secret store and a mirror
 * of the profile's sync switch. Signing out removes both, and deleting an account ends with the
 * same sign-out.
 */
#include "community/accounts.h"

#include <algorithm>
#include <cctype>

#include "community/recovery_code.h"

namespace trovik::community {
namespace {

// The last five columns are the ones privacyColumns writes, so a new switch has to be added in
// both places.
constexpr const char* PROFILE_COLUMNS =
    "id, anon_number, display_name, show_on_global, publish_profiles, show_device_names, "
    "show_profile_names, sync_app_settings";
constexpr const char* UNIQUE_VIOLATION = "23505";

// Only the text is lowered, so the part must be passed in lower case already. The cast to unsigned
// char matters because std::tolower is undefined for negative values.
bool containsNoCase(std::string text, std::string_view part) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text.find(part) != std::string::npos;
}

Json privacyColumns(const PrivacyChange& change) {
  Json columns = Json::object();
  const auto put = [&](const char* column, const std::optional<bool>& value) {
    // This tests whether a value is present, not whether it is true. A change with only
    // showOnGlobal = false gives {"show_on_global": false}, and the other columns are left out of
    // the update.
    if (value) columns[column] = *value;
  };
  put("show_on_global", change.showOnGlobal);
  put("publish_profiles", change.publishProfiles);
  put("show_device_names", change.showDeviceNames);
  put("show_profile_names", change.showProfileNames);
  put("sync_app_settings", change.syncAppSettings);
  return columns;
}

}  // namespace

BackendError textError(std::string message) {
  BackendError e;
  e.message = std::move(message);
  return e;
}

Accounts::Accounts(Backend& backend, PreferenceStore& prefs, SecretStore& secrets,
                   RandomSource& random, BackendSettings settings)
    : backend_(backend),
      prefs_(prefs),
      secrets_(secrets),
      random_(random),
      settings_(std::move(settings)) {}

// The code goes to the secret store; the preference only says that there is one, so it is
// set only once the store took the code (else "Show" would show nothing).
Task<void> Accounts::keepRecoveryCode(std::string grouped) {
  const bool kept = co_await secrets_.write(RECOVERY_SECRET_KEY, std::move(grouped));
  // A failed write also takes away a marker left by an earlier code, so hasRecoveryCode does not
  // vouch for a code that was not stored.
  if (kept)
    prefs_.set(RECOVERY_MARKER_KEY, "1");
  else
    prefs_.remove(RECOVERY_MARKER_KEY);
}

bool Accounts::hasRecoveryCode() const {
  return prefs_.get(RECOVERY_MARKER_KEY).has_value();
}

Task<BackendResult<std::optional<std::string>>> Accounts::readRecoveryCode() {
  const SecretRead code = co_await secrets_.read(RECOVERY_SECRET_KEY);
  // The marker decides what a failed read means: with it a code should be there, so the caller
  // gets an error; without it the answer is simply that no code is kept.
  if (!code.ok() && hasRecoveryCode()) co_return fail(textError(SECRET_STORE_SILENT));
  if (!code.ok()) co_return std::optional<std::string>();
  co_return *code;
}

// Another device may have made the row first; that is as good as making it.
Task<BackendResult<void>> Accounts::ensureProfile(std::string userId) {
  TableQuery lookup = select("profiles", "id").eq("id", userId).maybeSingle();
  BackendResult<Json> found = co_await backend_.query(std::move(lookup));
  // A failed lookup is not returned here but falls through to the insert. If the row exists after
  // all, the insert ends in a unique violation, which counts as success; otherwise the insert's
  // own error is reported.
  if (found.ok() && found->is_object()) co_return BackendResult<void>{};
  Json row = Json::object();
  row["id"] = userId;
  TableQuery creation = insert("profiles", std::move(row));
  BackendResult<Json> made = co_await backend_.query(std::move(creation));
  if (!made.ok() && made.error().code != UNIQUE_VIOLATION) co_return fail(made.error());
  co_return BackendResult<void>{};
}

Task<BackendResult<std::optional<SocialIdentity>>> Accounts::loadIdentity() {
  using Answer = BackendResult<std::optional<SocialIdentity>>;
  BackendResult<std::optional<AuthUser>> user = co_await backend_.currentUser();
  if (!user.ok()) co_return fail(user.error());
  // Being signed out is a success with an empty value, not an error. Callers that have just signed
  // in must check for it themselves.
  if (!user->has_value()) co_return Answer(std::nullopt);
  const std::string userId = (*user)->id;
  TableQuery profile = select("profiles", PROFILE_COLUMNS).eq("id", userId).single();
  BackendResult<Json> row = co_await backend_.query(std::move(profile));
  if (!row.ok()) co_return fail(row.error());
  Json none = Json::object();
  BackendResult<Json> code = co_await backend_.rpc("my_friend_code", std::move(none));
  if (!code.ok()) co_return fail(code.error());
  BackendResult<SocialIdentity> identity = identityFromProfile(*row, *code);
  if (!identity.ok()) co_return fail(identity.error());
  // Written only once the profile and the friend code have both been read and converted, so a
  // failed load leaves the earlier value in place.
  prefs_.set(SETTINGS_SYNC_MIRROR_KEY, identity->syncAppSettings ? "1" : "0");
  co_return Answer(std::optional<SocialIdentity>(std::move(*identity)));
}

// The user is looking: a stored session the secret store gave no answer for is read again.
Task<BackendResult<std::optional<SocialIdentity>>> Accounts::currentIdentity() {
  backend_.rereadStoredSession();
  BackendResult<std::optional<SocialIdentity>> identity = co_await loadIdentity();
  co_return identity;
}

Task<BackendResult<NewAccount>> Accounts::createAccount() {
  // A session kept here belongs to an account whose code may not be written down: a new
  // account would replace it, and that one would be lost. A check that fails also means a
  // session is kept (without one nothing is sent); one the secret store gave no answer for
  // says so, since unlocking the store is the way on.
  BackendResult<std::optional<AuthUser>> signedIn = co_await backend_.currentUser();
  if (!signedIn.ok() && signedIn.error().message == SECRET_STORE_SILENT)
    co_return fail(signedIn.error());
  if (!signedIn.ok() || signedIn->has_value())
    co_return fail(textError(
        "This device is already signed in to an account. Sign out of it first to make a new "
        "one."));
  // Address and password both come from this one code, and signInWithRecoveryCode rebuilds them
  // the same way from what the user types. A change to the derivation in one method only would
  // stop new accounts from signing in again.
  const std::string code = generateRecoveryCode(random_);
  const std::string email = pseudoEmailFor(code, settings_.pseudoMailDomain);
  std::string password = compactRecoveryCode(code);
  BackendResult<AuthAnswer> answer = co_await backend_.signUp(email, std::move(password));
  if (!answer.ok()) {
    // The address derives from the code, so a taken address means a taken code. Another try
    // generates a new one.
    if (containsNoCase(answer.error().message, "already registered"))
      co_return fail(textError("Code collision, freak accident. Try turning it on again."));
    co_return fail(answer.error());
  }
  if (!answer->user) co_return fail(textError("Sign up returned no user."));
  // Supabase answers a sign-up with a user but no session while e-mail confirmation is switched
  // on. Nothing has been stored on this device yet at this point.
  if (!answer->session)
    co_return fail(
        textError("Supabase is still asking for email confirmation. Turn off 'Confirm email' under "
                  "Authentication and try again."));
  // The account exists from here on, so the code is kept before the steps that can still fail;
  // otherwise a failed profile load would return an error and lose the code with it.
  co_await keepRecoveryCode(code);
  BackendResult<void> profile = co_await ensureProfile(answer->user->id);
  if (!profile.ok()) co_return fail(profile.error());
  BackendResult<std::optional<SocialIdentity>> identity = co_await loadIdentity();
  if (!identity.ok()) co_return fail(identity.error());
  if (!identity->has_value())
    co_return fail(textError("Account created but the profile didn't load."));
  // keepRecoveryCode reports no failure, so this copy is how the caller still gets a code that the
  // secret store refused.
  co_return NewAccount{std::move(**identity), code};
}

Task<BackendResult<SocialIdentity>> Accounts::signInWithRecoveryCode(std::string typed) {
  if (!isValidRecoveryCode(typed))
    co_return fail(
        textError("A recovery code is " + std::to_string(RECOVERY_CODE_LENGTH) + " characters."));
  // The address and password must match those made at sign-up, so they are derived from the
  // normalized code and not from the raw input.
  const std::string code = normalizeRecoveryCode(typed);
  const std::string email = pseudoEmailFor(code, settings_.pseudoMailDomain);
  std::string password = compactRecoveryCode(code);
  BackendResult<AuthAnswer> answer =
      co_await backend_.signInWithPassword(email, std::move(password));
  if (!answer.ok()) {
    if (containsNoCase(answer.error().message, "invalid login credentials"))
      co_return fail(textError("No account for that code. Check it and try again."));
    co_return fail(answer.error());
  }
  if (!answer->user) co_return fail(textError("Sign in returned no user."));
  // Kept only after the service accepted it, so a mistyped code never replaces the one already
  // stored.
  co_await keepRecoveryCode(code);
  BackendResult<void> profile = co_await ensureProfile(answer->user->id);
  if (!profile.ok()) co_return fail(profile.error());
  BackendResult<std::optional<SocialIdentity>> identity = co_await loadIdentity();
  if (!identity.ok()) co_return fail(identity.error());
  if (!identity->has_value()) co_return fail(textError("Signed in but the profile didn't load."));
  co_return std::move(**identity);
}

Task<BackendResult<SocialIdentity>> Accounts::updatePrivacy(PrivacyChange change) {
  // An unset optional is not equal to false, so a change that leaves the sync switch alone skips
  // both hooks; only an explicit false runs them.
  const bool syncOff = change.syncAppSettings == false;
  if (syncOff && halt_) co_await halt_();
  // Kept apart from the result because the two can differ: if the row is deleted but the profile
  // update then fails, the result is an error while this is true. The resume hook runs in either
  // case, so a halted sync is not left halted by a failure.
  bool rowDeleted = false;
  BackendResult<SocialIdentity> changed = co_await changePrivacy(std::move(change), rowDeleted);
  if (syncOff && resume_) resume_(rowDeleted);
  co_return changed;
}

Task<BackendResult<SocialIdentity>> Accounts::changePrivacy(PrivacyChange change,
                                                            bool& rowDeleted) {
  BackendResult<std::optional<AuthUser>> user = co_await backend_.currentUser();
  if (!user.ok()) co_return fail(user.error());
  if (!user->has_value()) co_return fail(textError("Not signed in."));
  const std::string userId = (*user)->id;
  // The settings row goes before the switch does: a failed deletion leaves sync on, never a
  // row that the profile says is not kept.
  if (change.syncAppSettings == false) {
    TableQuery deletion = remove("app_settings").eq("user_id", userId);
    BackendResult<Json> removed = co_await backend_.query(std::move(deletion));
    if (!removed.ok()) co_return fail(removed.error());
    rowDeleted = true;
  }
  TableQuery changes = update("profiles", privacyColumns(change)).eq("id", userId);
  BackendResult<Json> updated = co_await backend_.query(std::move(changes));
  if (!updated.ok()) co_return fail(updated.error());
  // The push waits until the profile says sync is on. The mirror preference is rewritten only by
  // the loadIdentity call below, so it still holds its earlier value while the push runs.
  if (change.syncAppSettings == true && push_) (void)co_await push_();
  BackendResult<std::optional<SocialIdentity>> identity = co_await loadIdentity();
  if (!identity.ok()) co_return fail(identity.error());
  if (!identity->has_value()) co_return fail(textError("Saved, but the profile didn't reload."));
  co_return std::move(**identity);
}

// The session is forgotten here even when the service could not be told, so the rest of
// the account's traces go too.
Task<void> Accounts::signOut() {
  (void)co_await backend_.signOut();
  (void)co_await secrets_.remove(RECOVERY_SECRET_KEY);
  // With the marker gone, a later secret read that fails is taken as no code kept instead of being
  // reported as an error.
  prefs_.remove(RECOVERY_MARKER_KEY);
  prefs_.remove(SETTINGS_SYNC_MIRROR_KEY);
}

Task<BackendResult<void>> Accounts::deleteAccount() {
  Json none = Json::object();
  BackendResult<Json> deleted = co_await backend_.rpc("delete_my_account", std::move(none));
  if (!deleted.ok()) co_return fail(deleted.error());
  // Local traces go only after the service has deleted the account. If that fails, the session and
  // the recovery code stay, and the user can try again.
  co_await signOut();
  co_return BackendResult<void>{};
}

}  // namespace trovik::community
