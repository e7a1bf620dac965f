#pragma once

#include <functional>
#include <optional>
#include <tuple>

#include "app/alerts/low_battery_watch.h"
#include "app/alerts/notifier.h"
#include "app/alerts/session_counter.h"
#include "app/alerts/update_service.h"
#include "app/app_settings.h"
#include "core/clock.h"
#include "core/host_commands.h"
#include "core/task_set.h"
#include "rig/rig_state.h"

namespace trovik::app {

inline constexpr Duration SUPPORT_PROMPT_WAIT{1500};
inline constexpr int SUPPORT_PROMPT_SESSIONS = 3;

struct AlertsDeps {
  Clock& clock;
  HostCommands& commands;  // for opener_open
  AppSettingsStore& settings;
  PreferenceStore& prefs;
  Notifier& notifier;
  UpdateService& updates;
  Logger& log;
};

// The watchers behind the alert dialogs: the low-battery warning (dialog and system
// notification), the finished-sessions count and the one-time support prompt it leads to,
// and the update offer found at start with its download. Everything the page draws is in
// toJson() (the finished-sessions count too, for the fire button's flight at a session's
// end); every change calls the change listener.
class AlertsModel {
 public:
  explicit AlertsModel(AlertsDeps deps);
  AlertsModel(const AlertsModel&) = delete;
  AlertsModel& operator=(const AlertsModel&) = delete;

  // Follows the settings and asks for an update once.
  void start();
  void setChangeListener(std::function<void()> listener) { changed_ = std::move(listener); }

  // One rig update: its patch and the record after it.
  void onRigChange(const rig::RigStatePatch& patch, const rig::RigState& state);
  // Whether the window is on screen; system notifications are for when it is not.
  void setWindowVisible(bool visible) { windowVisible_ = visible; }

  // "OK", Escape or a click outside (forever false), "Don't show again" (forever true).
  void dismissLowBattery(bool forever);
  // "buy tollivar a dab" (yes) or "no i hate tollivar"; the page starts the tipping flow.
  void answerSupport(bool yes);
  // "Download" opens the package address and closes the dialog; "Update" installs in place
  // (the process restarts when it succeeds; on failure the dialog offers "Update" again).
  Task<Result<void>> acceptUpdate();
  // "Later" or Escape: false while downloading, when the dialog cannot close.
  bool closeUpdate();

  bool supportPromptOpen() const { return supportOpen_; }
  int sessionsDone() const { return sessions_.count(); }
  Json toJson() const;

 private:
  void onSettings(const AppSettings& now, SettingsSource source);
  void checkBattery();
  void askPermission();
  void reconsiderSupportPrompt();
  void setPercent(std::uint64_t received, std::uint64_t total);
  void notifyChanged();
  Task<void> checkForUpdate();

  AlertsDeps d_;
  std::function<void()> changed_;
  Subscription settingsChanges_;
  AppSettings lastSettings_;
  BatteryInput battery_;
  LowBatteryWatch watch_;
  SessionCounter sessions_;
  bool windowVisible_ = true;
  bool permissionAsked_ = false;
  bool wasConnected_ = false;
  bool heating_ = false;
  std::optional<int> lowBatteryDialog_;
  bool supportOpen_ = false;
  Timer supportWait_;
  using SupportInputs = std::tuple<int, bool, bool, std::optional<std::string>>;
  std::optional<SupportInputs> supportInputs_;
  std::optional<UpdateOffer> update_;
  bool downloading_ = false;
  int percent_ = 0;
  TaskSet tasks_;
};

}  // namespace trovik::app
