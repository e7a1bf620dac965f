/*
 * Tests the accounts service through its whole life: creating an account, signing in with a
 * recovery code, loading the identity, changing privacy switches, signing out and deleting. Most
 * cases arrange the fields of a World, run one task to completion on a virtual clock, then check
 * the answer, the requests the fake backend recorded and what is left in the two stores. The
 * recovery code itself belongs in the secret store, while the preferences hold a mere marker for
 * it, and many cases check that the two agree. The locked keyring case runs over the real backend
 * client with scripted HTTP answers instead.
 */
#include "community/accounts.h"

#include <gtest/gtest.h>

#include "community/describe_error.h"
#include "community/recovery_code.h"
#include "core/virtual_clock.h"
#include "tests/community/backend_fixture.h"
#include "tests/community/fake_backend.h"
#include "tests/support/fixed_random.h"
#include "tests/support/memory_preference_store.h"
#include "tests/support/memory_secret_store.h"
#include "tests/support/run_task.h"

namespace trovik::community {
namespace {

using testing::FakeBackend;
using testing::runToCompletion;

// Four groups of five, the form in which a code is stored. The password sent to the backend is the
// same 20 characters without the dashes.
const char* const CODE = "ABCDE-FGHJK-MNPQR-STUVW";

// A complete row, so that a case can change one field and leave the rest readable. Sync is off
// unless asked for, while World asks with its own syncOn, which starts as true.
Json profileRow(const std::string& id, bool sync = false) {
  Json row = Json::object();
  row["id"] = id;
  row["anon_number"] = 17;
  // With no display name the identity falls back to the number above and reads "Anonymous #17".
  row["display_name"] = nullptr;
  row["show_on_global"] = true;
  row["publish_profiles"] = false;
  row["show_device_names"] = false;
  row["show_profile_names"] = false;
  row["sync_app_settings"] = sync;
  return row;
}

// The accounts service over a fake backend whose profile table the cases script.
struct World {
  // The handler captures this, so a World must stay where it was built; a copy or a move would
  // leave the handler looking at the old object.
  World() {
    backend.onQuery = [this](const TableQuery& q) -> FakeBackend::R<Json> {
      if (q.table == "profiles" && q.verb == TableQuery::Verb::Select) {
        // MaybeSingle is the lookup made before a row is inserted. A null answer means there is no
        // row yet, which sends createAccount() on to the insert.
        if (q.rows == TableQuery::Rows::MaybeSingle) return rowExists ? profileRow("x") : Json();
        // Reached by the later profile load and not by the lookup above, so these two fields break
        // the load after the sign-up and the insert have gone through.
        if (profileError) return fail(*profileError);
        if (profileAnswer) return *profileAnswer;
        // Echoes the id from the query's filter, so the row fits whichever user was asked for,
        // "u-new" after a sign-up or "u-1" after a sign-in.
        return profileRow(q.filters.at(0).value, syncOn);
      }
      if (q.table == "profiles" && q.verb == TableQuery::Verb::Insert && insertError)
        return fail(*insertError);
      if (q.table == "profiles" && q.verb == TableQuery::Verb::Update) {
        // Remembers the switch, so the reload after an update reports the new value. Updates to
        // other fields leave it alone.
        if (q.body.contains("sync_app_settings")) syncOn = q.body["sync_app_settings"];
      }
      if (q.table == "app_settings" && deleteError) return fail(*deleteError);
      // All other queries succeed with a null body, including the insert and the deletion when no
      // error is set.
      return Json();
    };
    backend.onRpc["my_friend_code"] = [](const Json&) -> FakeBackend::R<Json> {
      return Json("FRND2345");
    };
  }

  template <typename T>
  T run(Task<T> task) {
    return runToCompletion(clock, std::move(task));
  }
  // True when both the code and its marker are gone. The sync mirror is not covered, so the
  // sign-out case checks that one itself.
  bool nothingStored() const {
    return secrets.values.empty() && !prefs.values.count(RECOVERY_MARKER_KEY);
  }

  VirtualClock clock;
  FakeBackend backend;
  testing::MemoryPreferenceStore prefs;
  testing::MemorySecretStore secrets;
  testing::FixedRandom random{40};
  // Inserting a row does not change this, so the lookup keeps answering as the case set it.
  bool rowExists = false;
  bool syncOn = true;
  std::optional<BackendError> profileError;
  // Answered in place of the profile row when set.
  std::optional<Json> profileAnswer;
  std::optional<BackendError> insertError;
  std::optional<BackendError> deleteError;
  // Must stay the last member: members are built in order and destroyed in reverse, so the backend
  // and the stores exist for as long as the service uses them. The last setting is the domain of
  // the pseudo addresses.
  Accounts accounts{backend, prefs, secrets, random, {"https://b.test", "anon", "accounts.test"}};
};

// Gives each test its own World by inheritance. The table tests ignore it and build one for each
// row.
class AccountsTest : public ::testing::Test, public World {};

// Both credentials come from the code alone, the address through pseudoEmailFor() and the password
// as its compact form. That is what lets the code by itself sign in again later.
TEST_F(AccountsTest, CreatingAnAccountSignsUpWithThePseudoAddressAndKeepsTheCodeSecret) {
  auto made = run(accounts.createAccount());
  ASSERT_TRUE(made.ok()) << describeError(made.error());
  const std::string code = made->recoveryCode;
  EXPECT_TRUE(isValidRecoveryCode(code));
  ASSERT_EQ(backend.signUps.size(), 1u);
  EXPECT_EQ(backend.signUps[0].first, pseudoEmailFor(code, "accounts.test"));
  EXPECT_EQ(backend.signUps[0].second, compactRecoveryCode(code));
  EXPECT_EQ(secrets.values.at(RECOVERY_SECRET_KEY), code);
  EXPECT_EQ(prefs.values.at(RECOVERY_MARKER_KEY), "1") << "the preference holds no secret";
  // Copied from the loaded profile row, where syncOn is true by default.
  EXPECT_EQ(prefs.values.at(SETTINGS_SYNC_MIRROR_KEY), "1");
  EXPECT_EQ(made->identity.userId, "u-new");
  EXPECT_EQ(made->identity.displayName, "Anonymous #17");
  EXPECT_EQ(made->identity.friendCode, "FRND2345");
  // The profile row is looked up and, missing, made with its id alone.
  const auto rows = backend.queriesOf("profiles");
  // Lookup, insert and load, in that order. The minimum also guards the index below.
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows[1].verb, TableQuery::Verb::Insert);
  EXPECT_EQ(rows[1].body, Json({{"id", "u-new"}}));
  const auto read = run(accounts.readRecoveryCode());
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(*read, code);
}

// Over the real backend client, with an account stored and the keyring locked (its unlock
// prompt cancelled): the view's check, "Turn on Social" and the code's "Show" all say why, and
// nothing is sent or written over the stored session and code.
class LockedKeyringTest : public testing::BackendFixture {};

// A store that fails to answer must not pass for an empty one. Otherwise the account would look
// absent and createAccount() would go on to replace it.
TEST_F(LockedKeyringTest, NoNewAccountIsWrittenOverOneTheSecretStoreDidNotAnswerFor) {
  const std::string text = "The system's secret store didn't answer. Unlock it and try again.";
  storeSession("access-1", "refresh-1", 1800);
  secrets.values[RECOVERY_SECRET_KEY] = "ABCDE-FGHJK-MNPQR-STUVW";
  prefs.values[RECOVERY_MARKER_KEY] = "1";
  // Taken once both the session and the code are in place, so the comparison further down covers
  // the two together.
  const auto before = secrets.values;
  secrets.refuseReads = true;
  // A sign-up would succeed if it were sent, so the request check below cannot pass just because
  // the backend had no answer ready.
  http.on("POST", "/auth/v1/signup", 200, sessionBody("access-new", "refresh-new", 3600, "u2"));
  testing::FixedRandom random{40};
  Accounts accounts{*client, prefs, secrets, random, settings};

  const auto found = now(accounts.currentIdentity());
  ASSERT_FALSE(found.ok());
  EXPECT_EQ(describeError(found.error()), text);
  const auto made = now(accounts.createAccount());
  ASSERT_FALSE(made.ok());
  EXPECT_EQ(describeError(made.error()), text);
  const auto code = now(accounts.readRecoveryCode());
  ASSERT_FALSE(code.ok());
  EXPECT_EQ(describeError(code.error()), text);
  EXPECT_EQ(secrets.values, before);
  EXPECT_EQ(prefs.values[RECOVERY_MARKER_KEY], "1");
  // Not even the check for a current user went out; the failure comes from the local read.
  EXPECT_TRUE(http.requests.empty());

  // The same Accounts object reads the code once the store answers, so the earlier failure is not
  // remembered.
  secrets.refuseReads = false;
  const auto unlocked = now(accounts.readRecoveryCode());
  ASSERT_TRUE(unlocked.ok());
  EXPECT_EQ(*unlocked, std::optional<std::string>("ABCDE-FGHJK-MNPQR-STUVW"));
}

// One way for createAccount() to fail: arrange scripts the failure on a fresh World, and text is
// the full message the user sees.
struct FlowCase {
  const char* name;
  std::function<void(World&)> arrange;
  const char* text;
  bool storedAfter;  // the code stays stored (the session came back before the failure)
};

// Rows follow the order of the flow. Failures up to the missing session leave nothing stored. From
// the refused profile row on, the account exists at the backend, so its code has to stay or the
// user could not sign in to it again.
TEST_F(AccountsTest, SignUpFailuresHaveTheirTexts) {
  using A = FakeBackend::R<AuthAnswer>;
  const std::vector<FlowCase> cases = {
      {"collision",
       [](World& t) {
         t.backend.onSignUp = [](auto&, auto&) -> A {
           return fail(FakeBackend::error("User already registered", "user_already_exists"));
         };
       },
       "Code collision, freak accident. Try turning it on again.", false},
      {"other error unchanged",
       [](World& t) {
         t.backend.onSignUp = [](auto&, auto&) -> A {
           // Errors with no text of their own pass through with their code in brackets after the
           // message.
           return fail(
               FakeBackend::error("Signups not allowed for this instance", "signup_disabled"));
         };
       },
       "Signups not allowed for this instance (signup_disabled)", false},
      {"no user",
       [](World& t) {
         // The user is missing although the second field says a session came back, so this text
         // does not depend on the session.
         t.backend.onSignUp = [](auto&, auto&) -> A { return AuthAnswer{std::nullopt, true}; };
       },
       "Sign up returned no user.", false},
      {"no session",
       [](World& t) {
         t.backend.onSignUp = [](auto&, auto&) -> A {
           // The reverse of the row above: a user but no session, which is reported as email
           // confirmation still being switched on.
           return AuthAnswer{AuthUser{"u-9", ""}, false};
         };
       },
       "Supabase is still asking for email confirmation. Turn off 'Confirm email' under "
       "Authentication and try again.",
       false},
      {"profile row refused",
       [](World& t) {
         // Fails the insert after the sign-up went through. A duplicate key at the same step is
         // tolerated instead, as a later test shows.
         t.insertError = FakeBackend::error("new row violates row-level security policy", "42501");
       },
       "new row violates row-level security policy (42501)", true},
      {"profile not loaded", [](World& t) { t.backend.userAnswer.emplace(std::nullopt); },
       "Account created but the profile didn't load.", true},
      {"profile select fails",
       [](World& t) {
         t.profileError =
             FakeBackend::error("Cannot coerce the result to a single JSON object", "PGRST116");
       },
       "Cannot coerce the result to a single JSON object (PGRST116)", true},
      // Regression: a profile row or friend code of the wrong shape threw out of the task.
      {"profile row that is a list",
       [](World& t) { t.profileAnswer = Json::array({profileRow("u-new")}); },
       "The backend's answer could not be read.", true},
      {"profile row without an id", [](World& t) { t.profileAnswer = Json::object(); },
       "The backend's answer could not be read.", true},
      {"friend code that is a list",
       [](World& t) {
         // Replaces the plain text answer that World sets up. The profile row is fine here, so the
         // unreadable answer can come from the friend code alone.
         t.backend.onRpc["my_friend_code"] = [](const Json&) -> FakeBackend::R<Json> {
           return Json::array({"FRND2345"});
         };
       },
       "The backend's answer could not be read.", true},
  };
  for (const auto& c : cases) {
    // A new World for each row, so that a code stored by one row cannot satisfy or spoil the check
    // of the next.
    World t;
    c.arrange(t);
    auto made = t.run(t.accounts.createAccount());
    ASSERT_FALSE(made.ok()) << c.name;
    EXPECT_EQ(describeError(made.error()), c.text) << c.name;
    EXPECT_EQ(!t.nothingStored(), c.storedAfter) << c.name;
  }
}

// Regression: making an account while one was signed in here overwrote its session and
// recovery code.
TEST_F(AccountsTest, NoNewAccountWhileASessionIsKept) {
  // The second round keeps the user but makes the check for it fail. An error there must not be
  // taken for "signed out", so both rounds expect the same refusal.
  for (const bool failingCheck : {false, true}) {
    World t;
    t.backend.user = AuthUser{"u-1", ""};
    if (failingCheck) t.backend.userError = FakeBackend::error("network down");
    t.secrets.values[RECOVERY_SECRET_KEY] = CODE;
    auto made = t.run(t.accounts.createAccount());
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(describeError(made.error()),
              "This device is already signed in to an account. Sign out of it first to make a "
              "new one.");
    // The refusal has to come before the sign-up, or an account would be left at the backend with
    // its code never shown.
    EXPECT_TRUE(t.backend.signUps.empty());
    EXPECT_EQ(t.secrets.values.at(RECOVERY_SECRET_KEY), CODE);
  }
}

TEST_F(AccountsTest, TheMarkerIsSetOnlyWhenTheSecretStoreTookTheCode) {
  // The store turns down writes. Creation still succeeds, since the caller gets the code in the
  // answer.
  secrets.refuse = true;
  prefs.values[RECOVERY_MARKER_KEY] = "1";  // left by an earlier account
  auto made = run(accounts.createAccount());
  ASSERT_TRUE(made.ok());
  EXPECT_FALSE(accounts.hasRecoveryCode());
  // The old marker has to be removed and not just left unset, or it would announce a code that the
  // store never took.
  EXPECT_FALSE(prefs.values.count(RECOVERY_MARKER_KEY));
}

TEST_F(AccountsTest, ARowMadeByAnotherDeviceFirstIsFine) {
  // 23505 is PostgreSQL's unique violation. The lookup found no row but the insert hit one, so
  // another device made it in between and the load can go on.
  insertError = FakeBackend::error("duplicate key value", "23505");
  auto made = run(accounts.createAccount());
  EXPECT_TRUE(made.ok());
}

// Unlike a sign-up that fails late, each of these failures happens before a session exists, so
// nothing may be stored in any row.
TEST_F(AccountsTest, SignInFailuresHaveTheirTexts) {
  using A = FakeBackend::R<AuthAnswer>;
  struct Case {
    const char* name;
    const char* typed;
    // Null in the row whose code is too short, 10 characters instead of 20. The loop below uses
    // that to require that no sign-in was sent.
    FakeBackend::AuthHandler answer;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"short code", "ABCDE-FGHJK", nullptr, "A recovery code is 20 characters."},
      {"wrong code", CODE,
       [](auto&, auto&) -> A {
         return fail(FakeBackend::error("Invalid login credentials", "invalid_credentials"));
       },
       "No account for that code. Check it and try again."},
      {"other error", CODE,
       [](auto&, auto&) -> A { return fail(FakeBackend::error("Request rate limit reached")); },
       "Request rate limit reached"},
      {"no user", CODE,
       [](auto&, auto&) -> A {
         return AuthAnswer{std::nullopt, true};
       },
       "Sign in returned no user."},
  };
  for (const auto& c : cases) {
    World t;
    t.backend.onSignIn = c.answer;
    auto signedIn = t.run(t.accounts.signInWithRecoveryCode(c.typed));
    ASSERT_FALSE(signedIn.ok()) << c.name;
    EXPECT_EQ(describeError(signedIn.error()), c.text) << c.name;
    EXPECT_TRUE(t.nothingStored()) << c.name;
    if (!c.answer) {
      EXPECT_TRUE(t.backend.signIns.empty()) << "a short code sends nothing";
    }
  }
}

TEST_F(AccountsTest, SignInNormalisesTheTypedCodeAndStoresItGrouped) {
  // Lower case and a space in place of a dash, as a person might type it. It becomes the value of
  // CODE before the address and password are derived, so it reaches the same account.
  auto signedIn = run(accounts.signInWithRecoveryCode("abcde fghjk-mnpqr stuvw"));
  ASSERT_TRUE(signedIn.ok()) << describeError(signedIn.error());
  ASSERT_EQ(backend.signIns.size(), 1u);
  EXPECT_EQ(backend.signIns[0].first, pseudoEmailFor(CODE, "accounts.test"));
  EXPECT_EQ(backend.signIns[0].second, "ABCDEFGHJKMNPQRSTUVW");
  EXPECT_EQ(secrets.values.at(RECOVERY_SECRET_KEY), CODE);
  EXPECT_EQ(signedIn->userId, "u-1");

  // emplace() sets the outer optional to hold an empty inner one, meaning "answer: no user".
  // Assigning std::nullopt would clear the outer one and drop the scripted answer.
  backend.userAnswer.emplace(std::nullopt);
  auto again = run(accounts.signInWithRecoveryCode(CODE));
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().message, "Signed in but the profile didn't load.");
  EXPECT_TRUE(accounts.hasRecoveryCode()) << "the session came back: the code stays";
}

// Having no session is a normal answer, a success with an empty optional, and it is reached
// without asking the backend for a profile or a friend code.
TEST_F(AccountsTest, WithoutASessionTheIdentityIsNoneAndNothingIsQueried) {
  auto identity = run(accounts.currentIdentity());
  ASSERT_TRUE(identity.ok());
  EXPECT_FALSE(identity->has_value());
  EXPECT_TRUE(backend.queries.empty());
  EXPECT_TRUE(backend.rpcs.empty());
}

TEST_F(AccountsTest, IdentityNamesAndFriendCodeFromTheProfileRow) {
  backend.user = AuthUser{"u-1", ""};
  // Takes the place of World's handler, so each query gets this row whatever its table or verb.
  backend.onQuery = [](const TableQuery&) -> FakeBackend::R<Json> {
    Json row = profileRow("u-1");
    row["display_name"] = "Dabby";
    return row;
  };
  // A null friend code is allowed and becomes an empty string, whereas a list in its place is an
  // unreadable answer.
  backend.onRpc["my_friend_code"] = [](const Json&) -> FakeBackend::R<Json> { return Json(); };
  auto identity = run(accounts.loadIdentity());
  // Two layers to open: the result of the call, then the optional that is empty when nobody is
  // signed in.
  ASSERT_TRUE(identity.ok() && identity->has_value());
  EXPECT_EQ((*identity)->displayName, "Dabby");
  EXPECT_TRUE((*identity)->hasApprovedName);
  EXPECT_EQ((*identity)->friendCode, "");
  // profileRow() leaves sync off, and the mirror writes that as "0" instead of removing the key.
  EXPECT_EQ(prefs.values.at(SETTINGS_SYNC_MIRROR_KEY), "0");
  const auto q = backend.queries.at(0);
  EXPECT_EQ(q.rows, TableQuery::Rows::Single);
  EXPECT_EQ(q.filters, (std::vector<Filter>{{"id", "eq", "u-1"}}));
}

TEST_F(AccountsTest, TurningSyncOffDeletesTheSettingsRowFirst) {
  backend.user = AuthUser{"u-1", ""};
  int pushes = 0;
  accounts.setSettingsPush([&]() -> Task<BackendResult<void>> {
    ++pushes;
    co_return BackendResult<void>{};
  });
  PrivacyChange off;
  // Fields left unset are not sent, which is why the update's body below holds this one key.
  off.syncAppSettings = false;
  auto identity = run(accounts.updatePrivacy(off));
  ASSERT_TRUE(identity.ok());
  EXPECT_FALSE(identity->syncAppSettings);
  ASSERT_GE(backend.queries.size(), 2u);
  // Deletion comes before the profile update, so a failure in between leaves the switch on and the
  // user can try again.
  EXPECT_EQ(backend.queries[0].table, "app_settings");
  EXPECT_EQ(backend.queries[0].verb, TableQuery::Verb::Delete);
  EXPECT_EQ(backend.queries[0].filters, (std::vector<Filter>{{"user_id", "eq", "u-1"}}));
  EXPECT_EQ(backend.queries[1].table, "profiles");
  EXPECT_EQ(backend.queries[1].verb, TableQuery::Verb::Update);
  EXPECT_EQ(backend.queries[1].body, Json({{"sync_app_settings", false}}));
  // Pushing belongs to switching on; here it would send settings the user just asked to have
  // removed.
  EXPECT_EQ(pushes, 0);
}

TEST_F(AccountsTest, AFailedDeletionLeavesTheSwitchOn) {
  backend.user = AuthUser{"u-1", ""};
  deleteError = FakeBackend::error("permission denied", "42501");
  PrivacyChange off;
  off.syncAppSettings = false;
  auto identity = run(accounts.updatePrivacy(off));
  ASSERT_FALSE(identity.ok());
  EXPECT_EQ(describeError(identity.error()), "permission denied (42501)");
  EXPECT_TRUE(backend.queriesOf("profiles").empty()) << "the profile row was not touched";
  // World changes this on a profile update alone, so it confirms that the failed deletion ended
  // the change.
  EXPECT_TRUE(syncOn);
}

TEST_F(AccountsTest, TurningSyncOnPushesAfterTheUpdateAndIgnoresAFailingPush) {
  backend.user = AuthUser{"u-1", ""};
  // Starts off, so the true in the answer can come from nothing but the update and the reload
  // after it.
  syncOn = false;
  std::size_t queriesAtPush = 0;
  accounts.setSettingsPush([&]() -> Task<BackendResult<void>> {
    // Counts what had been sent when the push ran. One means the update was done and the profile
    // reload was not: a push before the update would see 0, one after the reload 2.
    queriesAtPush = backend.queries.size();
    co_return fail(FakeBackend::error("push failed"));
  });
  PrivacyChange on;
  on.syncAppSettings = true;
  auto identity = run(accounts.updatePrivacy(on));
  ASSERT_TRUE(identity.ok());
  EXPECT_TRUE(identity->syncAppSettings);
  EXPECT_EQ(queriesAtPush, 1u) << "pushed after the profile update";
  EXPECT_TRUE(backend.queriesOf("app_settings").empty());
}

TEST_F(AccountsTest, PrivacyNeedsAUserAndAReloadedProfile) {
  PrivacyChange change;
  change.showOnGlobal = true;
  auto none = run(accounts.updatePrivacy(change));
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().message, "Not signed in.");

  backend.user = AuthUser{"u-1", ""};
  // The update itself drops the user, so the write succeeds and the reload that follows finds
  // nobody signed in.
  backend.onQuery = [this](const TableQuery& q) -> FakeBackend::R<Json> {
    if (q.verb == TableQuery::Verb::Update) backend.userAnswer.emplace(std::nullopt);
    return Json();
  };
  auto lost = run(accounts.updatePrivacy(change));
  ASSERT_FALSE(lost.ok());
  EXPECT_EQ(lost.error().message, "Saved, but the profile didn't reload.");
  // The update did reach the backend, which is why the message says "Saved" even though the call
  // reports a failure.
  EXPECT_EQ(backend.queriesOf("profiles").at(0).body, Json({{"show_on_global", true}}));
}

TEST_F(AccountsTest, SignOutForgetsTheAccountEvenWhenTheServiceFails) {
  backend.user = AuthUser{"u-1", ""};
  secrets.values[RECOVERY_SECRET_KEY] = CODE;
  prefs.values[RECOVERY_MARKER_KEY] = "1";
  prefs.values[SETTINGS_SYNC_MIRROR_KEY] = "1";
  // Clearing this device must not depend on the network: the attempt is counted, its error is
  // dropped and the stores are emptied anyway.
  backend.signOutError = FakeBackend::error("network down");
  run(accounts.signOut());
  EXPECT_EQ(backend.signOuts, 1);
  EXPECT_TRUE(nothingStored());
  EXPECT_FALSE(prefs.values.count(SETTINGS_SYNC_MIRROR_KEY));
}

TEST_F(AccountsTest, DeletionSignsOutOnlyWhenTheBackendErasedTheAccount) {
  backend.user = AuthUser{"u-1", ""};
  secrets.values[RECOVERY_SECRET_KEY] = CODE;
  prefs.values[RECOVERY_MARKER_KEY] = "1";
  backend.onRpc["delete_my_account"] = [](const Json&) -> FakeBackend::R<Json> {
    return fail(FakeBackend::error("Not signed in.", "42501"));
  };
  auto failed = run(accounts.deleteAccount());
  ASSERT_FALSE(failed.ok());
  // While the account still exists, its session and code have to stay, or the user would be locked
  // out of it.
  EXPECT_EQ(backend.signOuts, 0);
  EXPECT_FALSE(nothingStored());

  // With no handler the fake lets the call succeed, which stands for an erased account.
  backend.onRpc.erase("delete_my_account");
  auto deleted = run(accounts.deleteAccount());
  ASSERT_TRUE(deleted.ok());
  // Still one in total, so the sign-out came from the second attempt alone.
  EXPECT_EQ(backend.signOuts, 1);
  EXPECT_TRUE(nothingStored());
}

}  // namespace
}  // namespace trovik::community
