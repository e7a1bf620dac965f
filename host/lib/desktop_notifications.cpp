#include "host/lib/desktop_notifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QWebEngineNotification>
#include <QWebEngineProfile>

#include "host/lib/app_identity.h"
#include "host/lib/host_log.h"

namespace trovik::host {

void showDesktopNotification(const QString& title, const QString& body) {
  showDesktopNotification(title, body, 0, {});
}

void showDesktopNotification(const QString& title, const QString& body, unsigned replacesId,
                             std::function<void(unsigned id)> shown) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    qCInfo(hostLog) << "no session bus: notification not shown";
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"),
      QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  call << QString::fromLatin1(PRODUCT_NAME) << replacesId << QString::fromLatin1(IDENTIFIER)
       << title << body << QStringList() << QVariantMap() << -1;
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                   [shown = std::move(shown)](QDBusPendingCallWatcher* w) {
                     const QDBusPendingReply<unsigned> reply = *w;
                     if (reply.isError())
                       qCInfo(hostLog) << "notification not shown:" << reply.error().message();
                     else if (shown)
                       shown(reply.value());
                     w->deleteLater();
                   });
}

void presentNotificationsOnDesktop(QWebEngineProfile& profile) {
  profile.setNotificationPresenter([](std::unique_ptr<QWebEngineNotification> n) {
    showDesktopNotification(n->title(), n->message());
    n->show();
  });
}

}  // namespace trovik::host
