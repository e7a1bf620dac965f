#pragma once

#include "app/alerts_model.h"
#include "app/app_settings.h"
#include "app/connect_flow.h"
#include "app/controller_model.h"
#include "app/controller_rig.h"
#include "app/curve_working_copy.h"
#include "app/hold_durations.h"
#include "app/rig_command_context.h"
#include "app/settings_push.h"
#include "app/shell_model.h"
#include "automation/automation_flags.h"
#include "automation/automation_hub.h"
#include "core/command_table.h"
#include "core/log.h"
#include "core/preference_store.h"
#include "core/random_source.h"
#include "rig/device_chooser_model.h"
#include "rig/rig_service.h"

namespace trovik::app {

// The application model: the one rig service (talking to the BLE bridge through the host
// command table), the device chooser the page draws and the connect flow, offered to the
// page as the commands of the page contract and the events "rig:patch" (every patch of the
// rig record), "chooser:state", "connect:state", "automation:notice", "shell:state" and
// "settings:changed". It also runs the automation hub, which lets scripts drive the same rig
// through the local control API.
class AppModel {
 public:
  AppModel(Clock& clock, CommandTable& commands, PreferenceStore& prefs, RandomSource& random,
           Logger& log, Notifier& notifier, UpdateService& updates);
  AppModel(const AppModel&) = delete;
  AppModel& operator=(const AppModel&) = delete;

  // Hands the auto-connect setting to the rig service (which then watches for the last rig
  // when it is on) and keeps following the setting; loads the hold durations and starts the
  // automation hub with the community switch as stored.
  void start();

  rig::RigService& rig() { return rig_; }
  // Where local settings changes go once quiet for 1.5 s, while community features and
  // settings sync are on: the community account's settings row.
  void setSettingsPusher(std::function<void(const AppSettings&)> push) {
    pushSettings_ = std::move(push);
  }
  automation::AutomationHub& hub() { return hub_; }
  AlertsModel& alerts() { return alerts_; }
  // {open, status, devices: [{deviceId, name, signal}]}: the payload of "chooser:state".
  Json chooserJson() const;

 private:
  void addCommands();
  void addSettingsCommands();
  void followAutoConnect(bool on);

  CommandTable& commands_;
  PreferenceStore& prefs_;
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
  automation::AutomationHub hub_;
  AlertsModel alerts_;
  ShellModel shell_;
  std::function<void(const AppSettings&)> pushSettings_;
  SettingsPush settingsPush_;
  std::optional<bool> autoConnectFollowed_;
};

}  // namespace trovik::app
