/*
 * Remembers which desktop id each tag last received, so that showing the same tag again replaces
 * the old notification. Nothing is shown until permission has been requested.
 */
#include "host/lib/desktop_notifier.h"

#include "host/lib/desktop_notifications.h"

namespace trovik::host {

void DesktopNotifier::requestPermission(std::function<void(app::NotificationPermission)> done) {
  permission_ = app::NotificationPermission::Granted;
  if (done) done(permission_);
}

void DesktopNotifier::show(const app::SystemNotification& n) {
  if (permission_ != app::NotificationPermission::Granted) return;
  const auto known = shownByTag_->find(n.tag);
  // An empty or unknown tag gives 0, which opens a new notification.
  const unsigned replaces = n.tag.empty() || known == shownByTag_->end() ? 0 : known->second;
  showDesktopNotification(QString::fromStdString(n.title), QString::fromStdString(n.body), replaces,
                          [shown = shownByTag_, tag = n.tag](unsigned id) {
                            if (!tag.empty()) (*shown)[tag] = id;
                          });
}

}  // namespace trovik::host
