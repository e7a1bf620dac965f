#pragma once

#include <functional>

#include "app/alerts/notifier.h"
#include "app/alerts/ready_watch.h"
#include "app/app_settings.h"
#include "rig/rig_state.h"

namespace trovik::app {

// The "Ready" and "Charged" system notifications, each behind its own switch (off until the
// user turns it on), with a third switch keeping both quiet while the window has the focus.
// They go the low-battery warning's way: the system's permission, asked when a switch is
// turned on, and a tag of their own so a newer one replaces the older.
class SessionNotices {
 public:
  SessionNotices(AppSettingsStore& settings, Notifier& notifier,
                 std::function<rig::TempUnit()> displayUnit);
  SessionNotices(const SessionNotices&) = delete;
  SessionNotices& operator=(const SessionNotices&) = delete;

  void start();
  void onRigChange(const rig::RigState& state);
  void setWindowFocused(bool focused) { focused_ = focused; }

 private:
  AppSettingsStore& settings_;
  Notifier& notifier_;
  std::function<rig::TempUnit()> displayUnit_;
  Subscription settingsChanges_;
  AppSettings last_;
  ReadyWatch watch_;
  bool focused_ = false;
};

// "Ready: 480°F", or in °C to the half degree: "Ready: 248.5°C".
std::string readyText(int targetF, rig::TempUnit unit);

}  // namespace trovik::app
