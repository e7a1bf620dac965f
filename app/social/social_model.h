#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/social/pane_activity.h"
#include "community/accounts.h"
#include "community/backend.h"
#include "core/preference_store.h"
#include "core/task_set.h"

namespace trovik::app {

// Shown when the secret store refused the recovery code.
inline constexpr const char* CODE_NOT_KEPT =
    "This device couldn't store your recovery code. Write it down now: it's the only way back "
    "in.";

// The account panes of the Social view. CheckFailed: the check of a stored session failed;
// the session stays, the error shows and the check can be tried again.
enum class SocialPane { NotConfigured, Checking, CheckFailed, Gate, Restore, ShowCode, SignedIn };
std::string_view socialPaneName(SocialPane pane);

// The Social view's account side: which pane shows, the busy mark and error line its actions
// share with the profile pane's (activity()), the signed-in identity and the selected tab.
// Everything the page draws is in toJson(); every change calls the change listener.
class SocialModel {
 public:
  SocialModel(PreferenceStore& prefs, community::Backend& backend, community::Accounts& accounts);
  SocialModel(const SocialModel&) = delete;
  SocialModel& operator=(const SocialModel&) = delete;

  void setChangeListener(std::function<void()> listener) { changed_ = std::move(listener); }
  // Called after this device signed out or deleted the account (sync state is cleared then).
  void setSignedOutListener(std::function<void()> listener) { signedOut_ = std::move(listener); }
  // Runs before this device signs out, while the session is still valid.
  void setBeforeSignOut(std::function<Task<void>()> work) { beforeSignOut_ = std::move(work); }

  // The view became "social": checks once for a stored session (nothing is sent without one).
  void enter();

  // "Try again" after a failed check.
  void retry();
  // "Turn on Social": makes an account and shows its new code.
  Task<void> turnOn();
  void showRestore();
  void back();
  // "Sign in" with the typed code; true when signed in.
  Task<bool> signIn(std::string code);
  // "I've saved it".
  void codeSaved();
  // One privacy switch by field name; false for a name that is not one.
  Task<bool> setPrivacy(std::string field, bool on);
  // "leaderboard" or "profile"; false for any other.
  bool setTab(const std::string& tab);
  // The stored recovery code. When one is kept but the secret store gave no answer, the error
  // line says so and the error comes back (asking again reads again).
  Task<community::BackendResult<std::optional<std::string>>> recoveryCode();
  Task<void> signOut();
  // True when the account is gone and this device signed out.
  Task<bool> deleteAccount();
  // A failure on the page's side (a copy that did not work).
  void reportError(std::string text);
  // Reads the signed-in identity again (a display name was reviewed); a failure keeps the
  // identity shown.
  Task<void> reloadIdentity();

  SocialPane pane() const { return pane_; }
  // The view's one busy mark and error line, which the profile pane's parts run through too.
  PaneActivity& activity() { return activity_; }
  const std::optional<community::SocialIdentity>& identity() const { return identity_; }
  Json toJson() const;

 private:
  Task<void> check(int generation);
  bool begin();
  void end(std::optional<std::string> error);
  std::optional<std::string> codeKeptNote() const;
  void enterSignedIn(community::SocialIdentity identity);
  void leaveSignedIn();
  void setPane(SocialPane pane);
  void notifyChanged();

  PreferenceStore& prefs_;
  community::Backend& backend_;
  community::Accounts& accounts_;
  std::function<void()> changed_;
  std::function<void()> signedOut_;
  std::function<Task<void>()> beforeSignOut_;
  SocialPane pane_;
  PaneActivity activity_;
  Subscription activityChanges_;
  std::optional<std::string> newCode_;
  std::optional<community::SocialIdentity> identity_;
  std::string tab_ = "leaderboard";
  // Each enter() starts a new check; an older one that answers late is ignored.
  int generation_ = 0;
  TaskSet tasks_;
};

}  // namespace trovik::app
