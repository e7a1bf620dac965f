/*
 * Sends notifications to the desktop's notification service over the session bus. Both the
 * program's own calls and the web page's notifications end in one asynchronous Notify call, whose
 * reply carries the id needed to replace that notification later. The icon goes by name when the
 * theme has it, otherwise as raw pixels in a hint, which is why a custom D-Bus type is defined and
 * registered here. Failures are logged and do not reach the caller.
 */
#include "host/lib/desktop_notifications.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QWebEngineNotification>
#include <QWebEngineProfile>

#include "host/lib/app_icon.h"
#include "host/lib/app_identity.h"
#include "host/lib/host_log.h"

namespace trovik::host {
namespace {

// A notification's picture as pixels: the "image-data" hint, D-Bus signature (iiibiiay).
struct NotificationImage {
  int width = 0;
  int height = 0;
  int rowStride = 0;
  // These three defaults describe 8-bit RGBA, the format appIconImage delivers; they must change
  // together with it.
  bool hasAlpha = true;
  int bitsPerSample = 8;
  int channels = 4;
  QByteArray data;
};

// The order of the fields is the wire format: three ints, a bool, two ints, then the bytes. The
// reading operator must keep the same order.
QDBusArgument& operator<<(QDBusArgument& out, const NotificationImage& image) {
  out.beginStructure();
  out << image.width << image.height << image.rowStride << image.hasAlpha << image.bitsPerSample
      << image.channels << image.data;
  out.endStructure();
  return out;
}

// Nothing here reads an image back, but registering the type with Qt D-Bus requires both
// operators.
const QDBusArgument& operator>>(const QDBusArgument& in, NotificationImage& image) {
  in.beginStructure();
  in >> image.width >> image.height >> image.rowStride >> image.hasAlpha >> image.bitsPerSample >>
      image.channels >> image.data;
  in.endStructure();
  return in;
}

}  // namespace
}  // namespace trovik::host

// The macro specialises a Qt template and must stand outside any other namespace, so the namespace
// is closed before it and opened again after it.
Q_DECLARE_METATYPE(trovik::host::NotificationImage)

namespace trovik::host {
namespace {

// The size of the picture a notification carries when no icon is installed.
constexpr int NOTIFICATION_IMAGE_SIZE = 128;

// The requested size must be one of the compiled ones, or the picture is empty. At 128 pixels and
// four bytes each, a row takes 512 bytes and the whole picture 65536. The byte array copies the
// pixels, so they outlive the local image.
NotificationImage notificationImage() {
  const QImage rgba = appIconImage(NOTIFICATION_IMAGE_SIZE);
  NotificationImage image;
  image.width = rgba.width();
  image.height = rgba.height();
  image.rowStride = static_cast<int>(rgba.bytesPerLine());
  image.data = QByteArray(reinterpret_cast<const char*>(rgba.constBits()),
                          static_cast<qsizetype>(rgba.sizeInBytes()));
  return image;
}

}  // namespace

void showDesktopNotification(const QString& title, const QString& body) {
  // Id 0 replaces nothing, and the empty callback means the new id is dropped.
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
  // The avatar: installed, the desktop finds it in its icon theme by the identifier (and the
  // program's desktop entry by the same name); run from the build folder, the notification
  // carries its pixels.
  const QString id = QString::fromLatin1(IDENTIFIER);
  QVariantMap hints{{QStringLiteral("desktop-entry"), id}};
  const bool installed = iconThemeHasAppIcon();
  if (!installed) {
    // The static makes the registration run once, before the first picture is sent; without it Qt
    // D-Bus cannot marshal the hint.
    static const QMetaType registered = qDBusRegisterMetaType<NotificationImage>();
    (void)registered;
    hints.insert(QStringLiteral("image-data"), QVariant::fromValue(notificationImage()));
  }
  // Notify takes its arguments in this order: program name, id to replace, icon, title, body,
  // actions, hints, timeout. The icon name stays empty when the pixels are sent, and -1 leaves the
  // display time to the desktop.
  call << QString::fromLatin1(PRODUCT_NAME) << replacesId << (installed ? id : QString()) << title
       << body << QStringList() << hints << -1;
  // The call does not block. The watcher has no parent, so the handler below has to delete it,
  // after success and failure alike.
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
    // Fires the page's show event at once, without waiting for the desktop's reply.
    n->show();
  });
}

}  // namespace trovik::host
