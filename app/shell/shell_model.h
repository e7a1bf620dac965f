#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/app_settings.h"
#include "app/shell/connection_key.h"
#include "app/shell/overlay_latch.h"
#include "app/shell/stealth_applier.h"
#include "core/clock.h"
#include "core/host_commands.h"
#include "core/preference_store.h"
#include "core/subscription.h"
#include "core/task_set.h"
#include "rig/rig_service.h"

namespace trovik::app {

enum class View { Controller, Social };

// What the window keeps around the screens: the view shown, the navigation bar's hidden
// state, the connection key, the loading overlay, the device name a connection starts with,
// and Advanced Stealth applied to each connection. Its state reaches the page as one JSON
// object ("shell:state") whenever it changes.
class ShellModel {
 public:
  static constexpr const char* NAV_HIDDEN_KEY = "switch2_nav_hidden";

  struct Hooks {
    std::function<bool()> connecting;          // a user-started connect runs
    std::function<bool()> readCommunityOn;     // the stored community flag
    std::function<void(bool)> setCommunityOn;  // handed to the automation hub
    std::function<void(const Json&)> changed;  // the new state
  };

  ShellModel(Clock& clock, PreferenceStore& prefs, rig::RigService& rig, AppSettingsStore& settings,
             Hooks hooks);
  ShellModel(const ShellModel&) = delete;
  ShellModel& operator=(const ShellModel&) = delete;

  // Reads the stored community flag; the state is published from here on.
  void start();
  // Call after every rig patch and every change of the connect flow.
  void linkChanged(const rig::RigStatePatch& patch);
  void linkChanged() { linkChanged(rig::RigStatePatch{}); }

  // Leaving the Social view re-reads the community flag and bumps the refresh counter.
  void setView(View view);
  void setNavHidden(bool hidden);
  // The rig took this name: the Settings sheet's name field shows it from now on.
  void deviceNameWritten(std::string name);

  bool communityOn() const { return communityOn_; }
  // Moves each time the Social view is left; community data is loaded again then.
  std::int64_t communityRefresh() const { return communityRefresh_; }
  std::int64_t connectionKey() const { return key_.value(); }
  // {view, navHidden, connectionKey, overlay, deviceName, communityOn, communityRefresh}.
  Json toJson() const;

 private:
  void publish();
  Task<void> sendBrightness(int percent);

  PreferenceStore& prefs_;
  rig::RigService& rig_;
  AppSettingsStore& settings_;
  Hooks hooks_;
  Subscription settingsChanges_;
  ConnectionKey key_;
  OverlayLatch overlay_;
  StealthApplier stealth_;
  View view_ = View::Controller;
  bool communityOn_ = false;
  std::int64_t communityRefresh_ = 0;
  std::optional<std::string> deviceName_;
  std::int64_t namedConnection_ = -1;
  Json published_;
  TaskSet tasks_;  // last: destroyed first, so no send outlives the members above
};

std::optional<View> parseView(std::string_view text);

}  // namespace trovik::app
