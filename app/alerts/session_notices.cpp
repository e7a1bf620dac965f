/*
 * Runs rig updates through a ReadyWatch and shows its findings as system notifications when the
 * settings, window focus and permission allow. start() loads the settings copy that onRigChange()
 * reads and keeps it current by subscription.
 */
#include "app/alerts/session_notices.h"

#include <string>

#include "app/display_unit.h"

namespace trovik::app {

std::string readyText(int targetF, rig::TempUnit unit) {
  return "Ready: " + shownTemperature(targetF, unit == rig::TempUnit::C);
}

SessionNotices::SessionNotices(AppSettingsStore& settings, Notifier& notifier,
                               std::function<rig::TempUnit()> displayUnit)
    : settings_(settings), notifier_(notifier), displayUnit_(std::move(displayUnit)) {}

void SessionNotices::start() {
  last_ = settings_.read();
  settingsChanges_ = settings_.subscribe([this](const AppSettings& now, SettingsSource source) {
    // Compared before last_ is overwritten; afterwards no switch would look newly turned on.
    const bool switchedOn =
        (now.notifyReady && !last_.notifyReady) || (now.notifyCharged && !last_.notifyCharged);
    last_ = now;
    // Settings from another source update the copy but never raise a permission request.
    if (source == SettingsSource::Local && switchedOn &&
        notifier_.permission() == NotificationPermission::Undecided)
      notifier_.requestPermission([](NotificationPermission) {});
  });
}

void SessionNotices::onRigChange(const rig::RigState& state) {
  const ReadyNotice notice = watch_.check(state);  // every update, so the latches follow the rig
  const bool quiet = (last_.notifyOnlyInBackground && focused_) ||
                     notifier_.permission() != NotificationPermission::Granted;
  // A notice found while quiet is dropped, not postponed: the watch has already marked it as
  // reported.
  if (quiet) return;
  if (notice.readyAtF && last_.notifyReady)
    notifier_.show({readyText(*notice.readyAtF, displayUnit_()), "", "session-ready"});
  if (notice.charged && last_.notifyCharged) notifier_.show({"Charged", "", "charged"});
}

}  // namespace trovik::app
