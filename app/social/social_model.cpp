/*
 * Runs the Social view as a set of panes and decides which moves between them are allowed. enter()
 * starts a check for an existing session, which leads to the signed-in pane, the gate or the
 * failed pane; from the gate the user makes an account or restores one with a code. Actions that
 * call the accounts service on the user's behalf take the busy mark through begin() and return it
 * through end(), which also carries the error text. identity_, newCode_ and pane_ change together
 * in enterSignedIn and leaveSignedIn.
 */
#include "app/social/social_model.h"

#include "app/social/community_switch.h"
#include "community/describe_error.h"

namespace trovik::app {

std::string_view socialPaneName(SocialPane pane) {
  switch (pane) {
    case SocialPane::NotConfigured:
      return "not_configured";
    case SocialPane::Checking:
      return "checking";
    case SocialPane::CheckFailed:
      return "check_failed";
    case SocialPane::Gate:
      return "gate";
    case SocialPane::Restore:
      return "restore";
    case SocialPane::ShowCode:
      return "show_code";
    case SocialPane::SignedIn:
      return "signed_in";
  }
  // Reached just for a value outside the enum. The switch has no default, so a compiler can warn
  // when a new pane is not handled.
  return "gate";
}

SocialModel::SocialModel(PreferenceStore& prefs, community::Backend& backend,
                         community::Accounts& accounts)
    : prefs_(prefs),
      backend_(backend),
      accounts_(accounts),
      pane_(backend.configured() ? SocialPane::Checking : SocialPane::NotConfigured) {
  activityChanges_ = activity_.onChanged([this] { notifyChanged(); });
}

void SocialModel::enter() {
  if (!backend_.configured()) {
    setPane(SocialPane::NotConfigured);
    return;
  }
  if (activity_.busy()) return;  // an action of a pane is under way; it decides where the view goes
  setPane(SocialPane::Checking);
  // Raising the number outdates a check that is still running: if the view is entered twice, the
  // first answer no longer matches and is dropped.
  tasks_.spawn(check(++generation_));
}

void SocialModel::retry() {
  if (pane_ == SocialPane::CheckFailed) enter();
}

// Only a check that found no session leads to the gate. A failing one (which needs a stored
// session: without one nothing is sent) keeps the session and says why: from the gate,
// "Turn on Social" would make a new account in place of one whose code may not be written
// down.
Task<void> SocialModel::check(int generation) {
  community::BackendResult<std::optional<community::SocialIdentity>> found =
      co_await accounts_.currentIdentity();
  // The pane is tested as well as the number, because an action such as signOut() can move the
  // view on without starting a new check.
  if (generation != generation_ || pane_ != SocialPane::Checking) co_return;
  if (!found.ok()) {
    activity_.showError(community::describeError(found.error()));
    setPane(SocialPane::CheckFailed);
    co_return;
  }
  activity_.clearError();
  if (found->has_value()) {
    enterSignedIn(std::move(**found));
  } else {
    setPane(SocialPane::Gate);
  }
}

// The pane is tested first, so the mark is not taken when there is no backend to call.
bool SocialModel::begin() {
  return pane_ != SocialPane::NotConfigured && activity_.begin();
}

void SocialModel::end(std::optional<std::string> error) {
  activity_.end(std::move(error));
}

Task<void> SocialModel::turnOn() {
  if (pane_ != SocialPane::Gate || !begin()) co_return;
  community::BackendResult<community::NewAccount> made = co_await accounts_.createAccount();
  if (!made.ok()) {
    end(community::describeError(made.error()));
    co_return;
  }
  // Stored as soon as the account exists, so Social counts as on even if the user leaves before
  // confirming the code.
  prefs_.set(SOCIAL_ENABLED_KEY, "1");
  identity_ = std::move(made->identity);
  newCode_ = std::move(made->recoveryCode);
  // Set directly and not through setPane(), so the page hears of the new pane, the code and the
  // end of the busy state together when end() runs.
  pane_ = SocialPane::ShowCode;
  // A missing stored code is reported in the error line although the account was made.
  end(codeKeptNote());
}

// The account works either way; the user must know the code is only where they wrote it.
std::optional<std::string> SocialModel::codeKeptNote() const {
  if (accounts_.hasRecoveryCode()) return std::nullopt;
  return std::string(CODE_NOT_KEPT);
}

void SocialModel::showRestore() {
  if (activity_.busy() || pane_ != SocialPane::Gate) return;
  activity_.clearError();
  setPane(SocialPane::Restore);
}

void SocialModel::back() {
  if (activity_.busy() || pane_ != SocialPane::Restore) return;
  activity_.clearError();
  setPane(SocialPane::Gate);
}

Task<bool> SocialModel::signIn(std::string code) {
  if (pane_ != SocialPane::Restore || !begin()) co_return false;
  community::BackendResult<community::SocialIdentity> signedIn =
      co_await accounts_.signInWithRecoveryCode(std::move(code));
  if (!signedIn.ok()) {
    end(community::describeError(signedIn.error()));
    co_return false;
  }
  // Shows the signed-in pane while the mark is still held; end() below then releases it.
  enterSignedIn(std::move(*signedIn));
  end(codeKeptNote());
  co_return true;
}

void SocialModel::codeSaved() {
  if (pane_ != SocialPane::ShowCode || !identity_) return;
  newCode_.reset();
  // The parameter is taken by value, so identity_ is copied before enterSignedIn assigns to it.
  enterSignedIn(*identity_);
}

Task<bool> SocialModel::setPrivacy(std::string field, bool on) {
  // One member is set per call and the others stay as constructed, so the request names a single
  // switch. An unknown field returns false before anything is sent.
  community::PrivacyChange change;
  if (field == "syncAppSettings") {
    change.syncAppSettings = on;
  } else if (field == "showOnGlobal") {
    change.showOnGlobal = on;
  } else if (field == "publishProfiles") {
    change.publishProfiles = on;
  } else if (field == "showDeviceNames") {
    change.showDeviceNames = on;
  } else if (field == "showProfileNames") {
    change.showProfileNames = on;
  } else {
    co_return false;
  }
  // True means that the field is known, so it is also returned when nothing is saved because no
  // identity is loaded or an action is running.
  if (!identity_ || !begin()) co_return true;
  community::BackendResult<community::SocialIdentity> saved =
      co_await accounts_.updatePrivacy(change);
  if (!saved.ok()) {
    end(community::describeError(saved.error()));
    co_return true;
  }
  // Takes the identity the service answered with, not the requested value, so the switches show
  // what was stored.
  identity_ = std::move(*saved);
  end(std::nullopt);
  co_return true;
}

bool SocialModel::setTab(const std::string& tab) {
  if (tab != "leaderboard" && tab != "profile") return false;
  // Choosing the tab already shown is accepted without an event.
  if (tab_ != tab) {
    tab_ = tab;
    notifyChanged();
  }
  return true;
}

Task<community::BackendResult<std::optional<std::string>>> SocialModel::recoveryCode() {
  community::BackendResult<std::optional<std::string>> code = co_await accounts_.readRecoveryCode();
  if (!code.ok()) reportError(community::describeError(code.error()));
  co_return code;
}

Task<void> SocialModel::signOut() {
  if (!begin()) co_return;
  // Awaited before the accounts service signs out, so the hook still runs with the session in
  // place; signedOut_ runs after it.
  if (beforeSignOut_) co_await beforeSignOut_();
  co_await accounts_.signOut();
  if (signedOut_) signedOut_();
  leaveSignedIn();
  end(std::nullopt);
}

Task<bool> SocialModel::deleteAccount() {
  if (!begin()) co_return false;
  community::BackendResult<void> deleted = co_await accounts_.deleteAccount();
  if (!deleted.ok()) {
    // A failed deletion leaves the identity, the pane and the stored setting alone, so the user
    // stays signed in.
    end(community::describeError(deleted.error()));
    co_return false;
  }
  if (signedOut_) signedOut_();
  leaveSignedIn();
  end(std::nullopt);
  co_return true;
}

void SocialModel::reportError(std::string text) {
  activity_.showError(std::move(text));
}

// A quiet refresh: it takes no busy mark, and on failure it keeps the old identity without a
// message.
Task<void> SocialModel::reloadIdentity() {
  if (pane_ != SocialPane::SignedIn) co_return;
  community::BackendResult<std::optional<community::SocialIdentity>> loaded =
      co_await accounts_.loadIdentity();
  // The pane is tested again because the user may have signed out during the await, and a late
  // answer would put the identity back.
  if (pane_ != SocialPane::SignedIn || !loaded.ok() || !loaded->has_value()) co_return;
  if (**loaded == identity_) co_return;
  identity_ = std::move(**loaded);
  notifyChanged();
}

void SocialModel::enterSignedIn(community::SocialIdentity identity) {
  prefs_.set(SOCIAL_ENABLED_KEY, "1");
  identity_ = std::move(identity);
  // The new code is dropped from memory once the user is past the pane that shows it.
  newCode_.reset();
  setPane(SocialPane::SignedIn);
}

// The next sign-in starts on the leaderboard again.
void SocialModel::leaveSignedIn() {
  // Does not notify: signOut() and deleteAccount() call end() right after it, which tells the
  // page.
  prefs_.remove(SOCIAL_ENABLED_KEY);
  identity_.reset();
  newCode_.reset();
  tab_ = "leaderboard";
  pane_ = SocialPane::Gate;
}

void SocialModel::setPane(SocialPane pane) {
  pane_ = pane;
  notifyChanged();
}

void SocialModel::notifyChanged() {
  if (changed_) changed_();
}

Json SocialModel::toJson() const {
  Json j = Json::object();
  j["pane"] = std::string(socialPaneName(pane_));
  j["busy"] = activity_.busy();
  j["error"] = activity_.error() ? Json(*activity_.error()) : Json();
  // The code is sent just while its own pane is up, and is null otherwise.
  j["newCode"] = pane_ == SocialPane::ShowCode && newCode_ ? Json(*newCode_) : Json();
  j["identity"] = identity_ ? community::toJson(*identity_) : Json();
  j["tab"] = tab_;
  j["hasRecoveryCode"] = accounts_.hasRecoveryCode();
  return j;
}

}  // namespace trovik::app
