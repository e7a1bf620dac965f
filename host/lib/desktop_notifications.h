#pragma once

#include <QString>
#include <functional>
#include <memory>

class QWebEngineNotification;
class QWebEngineProfile;

// The page's web notifications, shown as desktop notifications (the freedesktop
// notification service on the session bus). A desktop without that service shows nothing;
// the page is not told, since notifications are a background nicety.
namespace trovik::host {

void showDesktopNotification(const QString& title, const QString& body);

// The same, replacing the notification with id `replacesId` (0: none); `shown` receives the
// id the desktop gave the new one.
void showDesktopNotification(const QString& title, const QString& body, unsigned replacesId,
                             std::function<void(unsigned id)> shown);

// Routes every notification of the profile's pages to the desktop.
void presentNotificationsOnDesktop(QWebEngineProfile& profile);

}  // namespace trovik::host
