#pragma once

#include <functional>
#include <optional>
#include <string>

#include "community/backend.h"
#include "community/backend_settings.h"
#include "community/social_identity.h"
#include "core/preference_store.h"
#include "core/random_source.h"
#include "core/secret_store.h"

namespace trovik::community {

// Says an account's recovery code is kept on this device; holds "1", never the code.
inline constexpr const char* RECOVERY_MARKER_KEY = "switch2_social_recovery";
// The code itself, in the secret store.
inline constexpr const char* RECOVERY_SECRET_KEY = "recovery-code";
// Mirror of the profile's sync_app_settings, read by settings sync without a request.
inline constexpr const char* SETTINGS_SYNC_MIRROR_KEY = "switch2_social_settings_sync";

// A change of some privacy switches; the unset ones stay as they are.
struct PrivacyChange {
  std::optional<bool> showOnGlobal;
  std::optional<bool> publishProfiles;
  std::optional<bool> showDeviceNames;
  std::optional<bool> showProfileNames;
  std::optional<bool> syncAppSettings;
};

struct NewAccount {
  SocialIdentity identity;
  std::string recoveryCode;  // grouped
};

// Accounts without e-mail: a generated recovery code becomes a pseudo e-mail address and
// the password at the authentication service. Failures come back as BackendError values
// whose message is the text to show (through describeError).
class Accounts {
 public:
  // Pushes the current app settings to the account (settings sync); called after turning
  // settings sync on. Its failure is ignored.
  using SettingsPush = std::function<Task<BackendResult<void>>()>;

  Accounts(Backend& backend, PreferenceStore& prefs, SecretStore& secrets, RandomSource& random,
           BackendSettings settings);

  void setSettingsPush(SettingsPush push) { push_ = std::move(push); }
  // Settings sync being turned off: `halt` stops what the sync would still send (and waits
  // for an upload on its way) before the settings row is deleted, so nothing re-creates it;
  // `resume` follows once the switch is done, told whether the row was deleted.
  using SettingsHalt = std::function<Task<void>()>;
  using SettingsResume = std::function<void(bool rowDeleted)>;
  void setSettingsHalt(SettingsHalt halt, SettingsResume resume) {
    halt_ = std::move(halt);
    resume_ = std::move(resume);
  }

  Task<BackendResult<NewAccount>> createAccount();
  Task<BackendResult<SocialIdentity>> signInWithRecoveryCode(std::string typed);
  // None when no session is stored (nothing is sent then).
  Task<BackendResult<std::optional<SocialIdentity>>> currentIdentity();
  Task<BackendResult<std::optional<SocialIdentity>>> loadIdentity();
  Task<BackendResult<SocialIdentity>> updatePrivacy(PrivacyChange change);
  Task<void> signOut();
  Task<BackendResult<void>> deleteAccount();
  // The grouped code of the account signed in here, from the secret store; an error when one
  // is kept but the store gave no answer.
  Task<BackendResult<std::optional<std::string>>> readRecoveryCode();
  // Whether a recovery code is kept here (the marker; no secret read).
  bool hasRecoveryCode() const;

 private:
  Task<BackendResult<SocialIdentity>> changePrivacy(PrivacyChange change, bool& rowDeleted);
  Task<BackendResult<void>> ensureProfile(std::string userId);
  Task<void> keepRecoveryCode(std::string grouped);

  Backend& backend_;
  PreferenceStore& prefs_;
  SecretStore& secrets_;
  RandomSource& random_;
  BackendSettings settings_;
  SettingsPush push_;
  SettingsHalt halt_;
  SettingsResume resume_;
};

// A failure whose message is the whole text to show.
BackendError textError(std::string message);

}  // namespace trovik::community
