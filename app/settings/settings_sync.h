#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/app_settings.h"
#include "app/settings/settings_push.h"
#include "community/app_settings_row.h"
#include "community/backend.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/preference_store.h"
#include "core/subscription.h"
#include "core/task_set.h"

namespace trovik::app {

// Says local settings changes wait to reach the account (an upload is due or failed). Kept
// across restarts, so the next start sends them before it would download older ones.
inline constexpr const char* SETTINGS_PENDING_KEY = "switch2_social_settings_pending";

// Settings sync with the community account's settings row, while community features and
// settings sync are on:
// - local changes go up once quiet for 1.5 s; changes that came from the account never do;
// - the row comes down at start and whenever the community switch or refresh counter moves,
//   and is applied as remote settings;
// - local changes not yet on the account win: instead of a download they go up, and a
//   download that a local change overtook is not applied;
// - a failed upload stays due: it is retried after a minute and at the next change or
//   refresh, always with the settings as they are then, and its error is shown.
// The page draws toJson(): {error}, the last failure's text until the next success.
class SettingsSync {
 public:
  static constexpr Duration RETRY{60'000};

  struct Hooks {
    std::function<bool()> enabled;  // community on and settings sync on
    std::function<void()> changed;  // toJson() may differ
  };

  SettingsSync(Clock& clock, community::Backend& backend, AppSettingsStore& settings,
               PreferenceStore& prefs, Logger& log, Hooks hooks);
  SettingsSync(const SettingsSync&) = delete;
  SettingsSync& operator=(const SettingsSync&) = delete;

  // Every change of the settings store.
  void settingsChanged(const AppSettings& settings, SettingsSource source);
  // The community switch and refresh counter as the shell has them: at start and whenever
  // either moves.
  void communityChanged(bool on, std::int64_t refresh);
  // Sends the current settings at once (settings sync was just turned on).
  Task<community::BackendResult<void>> pushNow();
  // The account's session ended (signed out here, or the session died): nothing of the old
  // account is sent or applied any more. Follows the backend's signed-in user by itself.
  void signedOut();

  bool pending() const { return pending_; }
  Json toJson() const;

 private:
  void markPending();
  void wantUpload();
  void kick();
  Task<void> run();
  Task<bool> uploadOnce();
  Task<void> downloadOnce();
  void uploaded(std::uint64_t sent);
  void uploadFailed(const community::BackendError& error);
  community::AppSettingsRow currentRow() const;
  void setError(std::optional<std::string> error);

  community::Backend& backend_;
  AppSettingsStore& settings_;
  PreferenceStore& prefs_;
  Logger& log_;
  Hooks hooks_;
  SettingsPush quiet_;
  Timer retry_;
  std::optional<std::pair<bool, std::int64_t>> community_;
  bool pending_ = false;
  bool uploadWanted_ = false;
  bool downloadWanted_ = false;
  bool running_ = false;
  // Counts local changes, so an upload knows whether it sent the latest, and a download
  // whether one came in while it ran.
  std::uint64_t changes_ = 0;
  // Counts sign-outs: work of the account before is dropped when it answers.
  std::uint64_t account_ = 0;
  std::optional<std::string> error_;
  Subscription userChanges_;
  TaskSet tasks_;  // last: destroyed first, so no run outlives the members above
};

// The settings row that carries these settings, and the remote settings a row holds.
community::AppSettingsRow rowOf(const AppSettings& settings);
RemoteAppSettings remoteOf(const community::AppSettingsRow& row);

}  // namespace trovik::app
