#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "app/app_settings.h"
#include "app/settings/settings_push.h"
#include "community/app_settings_row.h"
#include "community/backend.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/one_shot.h"
#include "core/preference_store.h"
#include "core/subscription.h"
#include "core/task_set.h"

namespace trovik::app {

// The synced settings changed here that have not reached the account yet (an upload is due
// or failed): a JSON array of their columns on the account's row. Kept across restarts, so
// the next start sends them and a download leaves them alone. Any other value (an older
// build wrote "1") counts as all of them.
inline constexpr const char* SETTINGS_PENDING_KEY = "switch2_social_settings_pending";

// Settings sync with the community account's settings row, while community features and
// settings sync are on:
// - what changed is kept per setting: only a synced setting changed here is due, and an
//   upload writes only the columns due, so it never overwrites what another computer saved
//   in the others; a change of a setting that is not synced marks nothing;
// - local changes go up once quiet for 1.5 s; changes that came from the account never do;
// - the row comes down at start and whenever the community switch or refresh counter moves;
//   settings due here go up first, and the download applies every setting not due here;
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
  // Settings sync is being turned off: nothing more goes up until resume(), and an upload on
  // its way has landed when this returns, so the row can be deleted without one coming back.
  Task<void> halt();
  // The switch is done: with the row deleted, nothing is due any more; otherwise (sync
  // stayed on) what is due goes up again.
  void resume(bool rowDeleted);
  // The account's session ended (signed out here, or the session died): nothing of the old
  // account is sent or applied any more. Follows the backend's signed-in user by itself.
  void signedOut();

  bool pending() const { return !pending_.empty(); }
  Json toJson() const;

 private:
  bool active() const { return !halted_ && hooks_.enabled(); }
  void markPending(const std::set<std::string>& columns);
  void savePending();
  void wantUpload();
  void kick();
  Task<void> run();
  Task<bool> uploadOnce();
  Task<void> downloadOnce();
  Task<bool> upload(Json columns);
  void uploaded(const Json& sent);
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
  // The settings as last seen, to tell which of them a change touched.
  AppSettings last_;
  // Columns of the synced settings changed here and not yet on the account.
  std::set<std::string> pending_;
  bool uploadWanted_ = false;
  bool downloadWanted_ = false;
  bool running_ = false;
  bool halted_ = false;
  // Woken when the running upload or download ends (halt() waits for it).
  std::optional<OneShot<bool>> idle_;
  // Counts sign-outs: work of the account before is dropped when it answers.
  std::uint64_t account_ = 0;
  std::optional<std::string> error_;
  Subscription userChanges_;
  TaskSet tasks_;  // last: destroyed first, so no run outlives the members above
};

// The settings row that carries these settings, and the remote settings a row holds.
community::AppSettingsRow rowOf(const AppSettings& settings);
RemoteAppSettings remoteOf(const community::AppSettingsRow& row);
// The columns of the synced settings that differ between two sets of settings.
std::set<std::string> changedColumns(const AppSettings& before, const AppSettings& after);

}  // namespace trovik::app
