#pragma once

#include "app/alerts/alerts_model.h"
#include "app/alerts/session_notices.h"
#include "app/app_settings.h"
#include "app/controller/controller_model.h"
#include "app/controller/rig_command_context.h"
#include "app/controller_rig.h"
#include "app/curve/curve_working_copy.h"
#include "app/hold_durations.h"
#include "app/settings/activity_history.h"
#include "app/settings/home_assistant_pane.h"
#include "app/settings/settings_sync.h"
#include "app/shell/connect_flow.h"
#include "app/shell/shell_model.h"
#include "app/social/community_profile.h"
#include "app/social/leaderboard_board.h"
#include "app/social/remote_pane_model.h"
#include "app/social/rig_community.h"
#include "app/social/social_model.h"
#include "automation/automation_flags.h"
#include "automation/automation_hub.h"
#include "automation/remote_service.h"
#include "community/accounts.h"
#include "community/backend.h"
#include "community/backend_settings.h"
#include "core/command_table.h"
#include "core/log.h"
#include "core/preference_store.h"
#include "core/random_source.h"
#include "core/secret_store.h"
#include "rig/device_chooser_model.h"
#include "rig/rig_service.h"

namespace trovik::app {

// The application model: the one rig service (talking to the BLE bridge through the host
// command table), the device chooser the page draws and the connect flow, offered to the
// page as the commands of the page contract and the events "rig:patch" (every patch of the
// rig record), "chooser:state", "connect:state", "automation:notice", "shell:state" and
// "settings:changed". It also runs the automation hub, which lets scripts drive the same rig
// through the local control API and, with an account, through the backend; and the Social
// view's account panes and remote control pane ("social:state", "remote:state").
class AppModel {
 public:
  // The backend's account side: the shared client, the store of the account's secrets and
  // the settings the client was made with.
  struct Community {
    community::Backend& backend;
    SecretStore& secrets;
    community::BackendSettings settings;
  };

  AppModel(Clock& clock, CommandTable& commands, PreferenceStore& prefs, RandomSource& random,
           Logger& log, Notifier& notifier, UpdateService& updates, Community community);
  AppModel(const AppModel&) = delete;
  AppModel& operator=(const AppModel&) = delete;

  // Hands the auto-connect setting to the rig service (which then watches for the last rig
  // when it is on) and keeps following the setting; loads the hold durations and starts the
  // automation hub with the community switch as stored.
  void start();

  rig::RigService& rig() { return rig_; }
  // As the program ends: the automation channels stop, and the backend hears that remote
  // control is no longer live here.
  Task<void> shutdown() { return hub_.shutdown(); }
  automation::AutomationHub& hub() { return hub_; }
  AlertsModel& alerts() { return alerts_; }
  SessionNotices& sessionNotices() { return notices_; }
  // Settings → "Home Assistant (MQTT)"; the host attaches the bridge.
  HomeAssistantPane& homeAssistant() { return homeAssistant_; }
  // The rig link's and the community sync's latest events, for the diagnostics.
  const ActivityHistory& history() const { return history_; }
  // {open, status, devices: [{deviceId, name, signal}]}: the payload of "chooser:state".
  Json chooserJson() const;

 private:
  void addCommands();
  void addSettingsCommands();
  void followAutoConnect(bool on);
  void noteLink(const rig::RigStatePatch& patch);

  CommandTable& commands_;
  PreferenceStore& prefs_;
  ActivityHistory history_;
  AppSettingsStore settings_;
  Subscription settingsChanges_;
  rig::DeviceChooserModel chooser_;
  rig::RigService rig_;
  ConnectFlow flow_;
  HoldDurations holds_;
  CurveWorkingCopy curveCopy_;
  RigServiceControls controls_;
  ControllerModel controller_;
  automation::AutomationFlags flags_;
  RigCommandContext commandContext_;
  community::Accounts accounts_;
  // Before the hub, which publishes through it until it stops.
  automation::RemoteService remote_;
  automation::AutomationHub hub_;
  AlertsModel alerts_;
  SessionNotices notices_;
  HomeAssistantPane homeAssistant_;
  ShellModel shell_;
  // The app settings follow the community account's settings row.
  SettingsSync settingsSync_;
  SocialModel social_;
  RemotePaneModel remotePane_;
  // The user's rigs on the account: registry, sync, claim question, "Rigs & Sync".
  RigCommunity rigs_;
  // The profile pane's display name, friends and friends' rigs.
  CommunityProfile profile_;
  // The Social view's Leaderboard tab.
  LeaderboardBoard board_;
  std::optional<bool> autoConnectFollowed_;
  bool linkNoted_ = false;
};

}  // namespace trovik::app
