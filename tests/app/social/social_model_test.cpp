/*
 * Drives the account side of the Social view through its page commands and reads back what a page
 * would be told. A command goes through the table to the model, which works through the accounts
 * over a fake backend and memory stores; the tests then look at the pane, the error line and the
 * stored preference. State announcements are collected as they come, so a mark that is gone when
 * an action ends can still be checked. A test that wants a session sets the backend's user before
 * entering, because entering starts the account check.
 */
#include "app/social/social_model.h"

#include <gtest/gtest.h>

#include "app/page_contract.h"
#include "app/social/community_switch.h"
#include "app/social/social_commands.h"
#include "core/virtual_clock.h"
#include "tests/community/fake_backend.h"
#include "tests/support/fixed_random.h"
#include "tests/support/memory_preference_store.h"
#include "tests/support/memory_secret_store.h"
#include "tests/support/run_task.h"

namespace trovik::app {
namespace {

using community::TableQuery;
using testing::FakeBackend;

// Four groups of five: 20 characters without the dashes. This is also the form expected in the
// secret store after a restore.
const char* const CODE = "ABCDE-FGHJK-MNPQR-STUVW";

// With the display name null, the shown name is built from the number: 5 gives "Anonymous #5".
Json profileRow(const std::string& id) {
  Json row = Json::object();
  row["id"] = id;
  row["anon_number"] = 5;
  row["display_name"] = nullptr;
  row["show_on_global"] = false;
  row["publish_profiles"] = false;
  row["show_device_names"] = false;
  row["show_profile_names"] = false;
  row["sync_app_settings"] = false;
  return row;
}

// The Social view's account side through its page commands, over a fake backend.
class SocialTest : public ::testing::Test {
 protected:
  SocialTest() {
    // The default answer: reading a single profile yields a row for the id filtered on, so
    // whichever user a test signs in has a profile. Anything else, writes included, gets null.
    // Tests that need other answers replace the whole handler.
    backend.onQuery = [this](const TableQuery& q) -> FakeBackend::R<Json> {
      if (q.table == "profiles" && q.verb == TableQuery::Verb::Select &&
          q.rows == TableQuery::Rows::Single)
        return profileRow(q.filters.at(0).value);
      return Json();
    };
    registerSocialCommands(table, model);
    events = table.listenAll([this](const std::string& name, const Json& payload) {
      if (name == EVENT_SOCIAL_STATE) states.push_back(payload);
    });
  }

  CommandResult call(const char* name, Json args = Json::object()) {
    return testing::runToCompletion(clock, table.invoke(name, std::move(args)));
  }
  std::string pane() const { return model.toJson()["pane"]; }
  Json error() const { return model.toJson()["error"]; }

  VirtualClock clock;
  CommandTable table;
  FakeBackend backend;
  testing::MemoryPreferenceStore prefs;
  testing::MemorySecretStore secrets;
  testing::FixedRandom random;
  // Members are constructed in the order they are declared, so the accounts and the model must
  // stay below the fakes they are built from.
  community::Accounts accounts{backend, prefs, secrets, random, {"https://b", "anon", "d.test"}};
  SocialModel model{prefs, backend, accounts};
  std::vector<Json> states;
  // Holds the listener that appends to states. As the last member it is destroyed first, while
  // that vector still exists.
  Subscription events;
};

TEST_F(SocialTest, WithoutABackendTheViewSaysNotConfiguredAndSendsNothing) {
  backend.isConfigured = false;
  // A second model, made after the backend was marked unconfigured. The zero count shows that
  // entering stops before it asks who is signed in.
  SocialModel unconfigured{prefs, backend, accounts};
  unconfigured.enter();
  EXPECT_EQ(unconfigured.pane(), SocialPane::NotConfigured);
  EXPECT_EQ(backend.userAsks, 0);
}

TEST_F(SocialTest, WithNoSessionEnteringShowsTheGateWithoutARequest) {
  model.enter();
  EXPECT_EQ(pane(), "gate");
  EXPECT_TRUE(backend.queries.empty());
  EXPECT_TRUE(backend.rpcs.empty());
  // Looking at the gate must not write the preference: the key is absent, not "0".
  EXPECT_FALSE(prefs.values.count(SOCIAL_ENABLED_KEY));
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.back()["pane"], "gate");
}

TEST_F(SocialTest, AStoredSessionSignsInAndTurnsCommunityOn) {
  backend.user = community::AuthUser{"u-1", ""};
  model.enter();
  EXPECT_EQ(pane(), "signed_in");
  EXPECT_EQ(prefs.values.at(SOCIAL_ENABLED_KEY), "1");
  EXPECT_EQ(model.toJson()["identity"]["displayName"], "Anonymous #5");

  // Regression: a failing check showed the gate, whose "Turn on Social" then replaced the
  // stored account with a new one.
  backend.userError = FakeBackend::error("network down");
  // The same check again, now with the request for the user failing. The preference must stay, as
  // a failed check doesn't show that the account is gone.
  model.enter();
  EXPECT_EQ(pane(), "check_failed");
  EXPECT_EQ(error(), "network down");
  EXPECT_EQ(prefs.values.at(SOCIAL_ENABLED_KEY), "1");
  // The command answers ok although it signs nobody up, so the empty sign-up list is the real
  // check.
  ASSERT_TRUE(call(CMD_SOCIAL_TURN_ON).ok());
  EXPECT_TRUE(backend.signUps.empty());
  backend.userError.reset();
  ASSERT_TRUE(call(CMD_SOCIAL_RETRY).ok());
  EXPECT_EQ(pane(), "signed_in");
  EXPECT_EQ(error(), Json());
}

// Regression: a profile read answered with a list threw inside the check, which then left
// "Checking your account…" on screen for good.
TEST_F(SocialTest, AProfileOfTheWrongShapeEndsTheCheckWithAnError) {
  backend.user = community::AuthUser{"u-1", ""};
  // A list around one good row, where the single-row read expects the row itself.
  backend.onQuery = [](const TableQuery&) -> FakeBackend::R<Json> {
    return Json::array({profileRow("u-1")});
  };
  model.enter();
  EXPECT_EQ(pane(), "check_failed");
  EXPECT_EQ(error(), "The backend's answer could not be read.");
}

TEST_F(SocialTest, TurningOnShowsTheNewCodeUntilItIsSaved) {
  model.enter();
  ASSERT_TRUE(call(CMD_SOCIAL_TURN_ON).ok());
  const Json shown = model.toJson();
  EXPECT_EQ(shown["pane"], "show_code");
  // The code on screen must be the stored one, or the user would write down a code that doesn't
  // restore this account.
  EXPECT_EQ(shown["newCode"], secrets.values.at(community::RECOVERY_SECRET_KEY));
  EXPECT_EQ(shown["hasRecoveryCode"], true);
  EXPECT_EQ(prefs.values.at(SOCIAL_ENABLED_KEY), "1");
  EXPECT_EQ(*call(CMD_SOCIAL_RECOVERY_CODE), shown["newCode"]);

  ASSERT_TRUE(call(CMD_SOCIAL_CODE_SAVED).ok());
  EXPECT_EQ(pane(), "signed_in");
  EXPECT_EQ(model.toJson()["newCode"], Json());
}

// Regression: the "Recovery code" section showed although the secret store refused the
// code, and then "Show" showed nothing.
TEST_F(SocialTest, ACodeTheSecretStoreRefusedIsNotMarkedAndTheUserIsTold) {
  secrets.refuse = true;
  model.enter();
  // A refused code doesn't undo the sign-up, so the pane still has to show the code.
  ASSERT_TRUE(call(CMD_SOCIAL_TURN_ON).ok());
  EXPECT_EQ(pane(), "show_code");
  EXPECT_NE(model.toJson()["newCode"], Json()) << "shown, to be written down";
  EXPECT_EQ(model.toJson()["hasRecoveryCode"], false);
  EXPECT_EQ(error(), CODE_NOT_KEPT);
  ASSERT_TRUE(call(CMD_SOCIAL_SIGN_OUT).ok());

  ASSERT_TRUE(call(CMD_SOCIAL_SHOW_RESTORE).ok());
  // True means signed in. That the code wasn't kept goes to the error line and doesn't fail the
  // sign-in.
  EXPECT_EQ(*call(CMD_SOCIAL_SIGN_IN, {{"code", CODE}}), Json(true));
  EXPECT_EQ(model.toJson()["hasRecoveryCode"], false);
  EXPECT_EQ(error(), CODE_NOT_KEPT);
}

// A locked keyring (its unlock prompt cancelled) is not an absent code: "Show" says why, and
// asking again reads again.
TEST_F(SocialTest, AKeptCodeTheSecretStoreDoesNotAnswerForIsAnErrorTheUserSees) {
  const std::string text = "The system's secret store didn't answer. Unlock it and try again.";
  model.enter();
  ASSERT_TRUE(call(CMD_SOCIAL_TURN_ON).ok());
  // Set only after turning on, so the code is in the store and just the reading fails.
  secrets.refuseReads = true;
  const CommandResult refused = call(CMD_SOCIAL_RECOVERY_CODE);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), text);
  EXPECT_EQ(error(), text);
  secrets.refuseReads = false;
  EXPECT_EQ(*call(CMD_SOCIAL_RECOVERY_CODE), secrets.values.at(community::RECOVERY_SECRET_KEY));
}

TEST_F(SocialTest, ActionsRunBusyAndShowTheirFailureInTheErrorLine) {
  model.enter();
  backend.onSignUp = [](auto&, auto&) -> FakeBackend::R<community::AuthAnswer> {
    return fail(FakeBackend::error("User already registered"));
  };
  // A failed action still answers ok; the failure is seen in the error line and in the pane, which
  // is back at the gate.
  ASSERT_TRUE(call(CMD_SOCIAL_TURN_ON).ok());
  EXPECT_EQ(pane(), "gate");
  EXPECT_EQ(error(), "Code collision, freak accident. Try turning it on again.");
  EXPECT_EQ(model.toJson()["busy"], false);
  // The busy mark went up, and the error line was cleared, while the action ran.
  bool sawBusy = false;
  for (const auto& s : states) sawBusy |= s["busy"] == true && s["error"].is_null();
  EXPECT_TRUE(sawBusy);

  ASSERT_TRUE(call(CMD_SOCIAL_SHOW_RESTORE).ok());
  EXPECT_EQ(pane(), "restore");
  EXPECT_EQ(error(), Json()) << "the link clears the error line";
}

TEST_F(SocialTest, ASecondActionWhileBusyDoesNothing) {
  model.enter();
  // The profile request comes after the sign-up, so holding it stops the first action with one
  // sign-up made and busy still set.
  backend.held.insert("profiles");
  // Invoked on the table and started by hand, because call() runs a command to its end and this
  // one must stay halfway.
  Task<CommandResult> first = table.invoke(CMD_SOCIAL_TURN_ON, Json::object());
  first.start();
  EXPECT_EQ(model.toJson()["busy"], true);
  ASSERT_TRUE(call(CMD_SOCIAL_TURN_ON).ok());
  EXPECT_EQ(backend.signUps.size(), 1u);
  // Releases held requests one at a time until none is left, since an answer can lead to a further
  // request.
  while (backend.releaseOne()) {
  }
  ASSERT_TRUE(first.done());
  EXPECT_EQ(pane(), "show_code");
}

TEST_F(SocialTest, RestoringWithACode) {
  model.enter();
  ASSERT_TRUE(call(CMD_SOCIAL_SHOW_RESTORE).ok());
  EXPECT_EQ(*call(CMD_SOCIAL_SIGN_IN, {{"code", "ABCDE"}}), Json(false));
  EXPECT_EQ(error(), "A recovery code is 20 characters.");
  EXPECT_EQ(pane(), "restore");
  // Case and separators don't matter: typed in lower case with spaces, the code is stored in upper
  // case with dashes.
  EXPECT_EQ(*call(CMD_SOCIAL_SIGN_IN, {{"code", "abcde fghjk mnpqr stuvw"}}), Json(true));
  EXPECT_EQ(pane(), "signed_in");
  EXPECT_EQ(error(), Json());
  EXPECT_EQ(secrets.values.at(community::RECOVERY_SECRET_KEY), CODE);
  // A code of the wrong length is an ordinary false, while a missing argument fails the command
  // itself.
  EXPECT_FALSE(call(CMD_SOCIAL_SIGN_IN, Json::object()).ok()) << "the code is required";
}

TEST_F(SocialTest, SigningOutLeavesTheSignedInStateForTheGate) {
  backend.user = community::AuthUser{"u-1", ""};
  int cleared = 0;
  model.setSignedOutListener([&] { ++cleared; });
  // Empty until the hook runs, so a skipped hook can't pass for one that saw 0 sign-outs.
  std::optional<int> signOutsBefore;
  model.setBeforeSignOut([&]() -> Task<void> {
    signOutsBefore = backend.signOuts;
    co_return;
  });
  model.enter();
  // Picks a tab other than the leaderboard, so the reset at sign-out can be seen.
  ASSERT_TRUE(call(CMD_SOCIAL_SET_TAB, {{"tab", "profile"}}).ok());
  EXPECT_FALSE(call(CMD_SOCIAL_SET_TAB, {{"tab", "friends"}}).ok());
  ASSERT_TRUE(call(CMD_SOCIAL_SIGN_OUT).ok());
  const Json s = model.toJson();
  EXPECT_EQ(s["pane"], "gate");
  EXPECT_EQ(s["identity"], Json());
  EXPECT_EQ(s["tab"], "leaderboard");
  EXPECT_FALSE(prefs.values.count(SOCIAL_ENABLED_KEY));
  EXPECT_EQ(cleared, 1);
  EXPECT_EQ(backend.signOuts, 1);
  EXPECT_EQ(signOutsBefore, 0) << "the work before sign-out runs while the session is valid";
}

TEST_F(SocialTest, AFailedDeletionKeepsTheAccountAndSaysWhy) {
  backend.user = community::AuthUser{"u-1", ""};
  model.enter();
  backend.onRpc["delete_my_account"] = [](const Json&) -> FakeBackend::R<Json> {
    return fail(FakeBackend::error("permission denied", "42501"));
  };
  // False reports the failed deletion; pane and preference stay as they were, and the error's code
  // follows its text in parentheses.
  EXPECT_EQ(*call(CMD_SOCIAL_DELETE_ACCOUNT), Json(false));
  EXPECT_EQ(pane(), "signed_in");
  EXPECT_EQ(error(), "permission denied (42501)");
  EXPECT_EQ(prefs.values.at(SOCIAL_ENABLED_KEY), "1");

  // Without its own handler the call gets the fake's default answer, and the same deletion goes
  // through.
  backend.onRpc.erase("delete_my_account");
  EXPECT_EQ(*call(CMD_SOCIAL_DELETE_ACCOUNT), Json(true));
  EXPECT_EQ(pane(), "gate");
  EXPECT_FALSE(prefs.values.count(SOCIAL_ENABLED_KEY));
}

TEST_F(SocialTest, APrivacySwitchReplacesTheShownIdentity) {
  backend.user = community::AuthUser{"u-1", ""};
  model.enter();
  // Reads now show the switch on, whatever was written. The last profile request being a read
  // means the row is fetched again after the write.
  backend.onQuery = [](const TableQuery& q) -> FakeBackend::R<Json> {
    Json row = profileRow("u-1");
    row["show_on_global"] = true;
    return q.verb == TableQuery::Verb::Select ? row : Json();
  };
  ASSERT_TRUE(call(CMD_SOCIAL_SET_PRIVACY, {{"field", "showOnGlobal"}, {"on", true}}).ok());
  EXPECT_EQ(model.toJson()["identity"]["showOnGlobal"], true);
  EXPECT_EQ(backend.queriesOf("profiles").back().verb, TableQuery::Verb::Select);
  // The display name is part of the identity but not a privacy switch, so the command refuses it.
  EXPECT_FALSE(call(CMD_SOCIAL_SET_PRIVACY, {{"field", "displayName"}, {"on", true}}).ok());
  ASSERT_TRUE(call(CMD_SOCIAL_REPORT_ERROR, {{"text", "Couldn't copy."}}).ok());
  EXPECT_EQ(states.back()["error"], "Couldn't copy.");
}

}  // namespace
}  // namespace trovik::app
