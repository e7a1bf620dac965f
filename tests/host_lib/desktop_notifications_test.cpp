#include "host/lib/desktop_notifications.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include "tests/host_lib/private_session_bus.h"
#include "tests/host_lib/qt_application.h"

namespace trovik::host {
namespace {

// The desktop's notification service as a fake on a private session bus: records each
// Notify call and answers it with an id.
class FakeNotificationService final : public QDBusVirtualObject {
 public:
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() != QStringLiteral("Notify")) return false;
    calls.push_back(message.arguments());
    connection.send(message.createReply(QVariant::fromValue(1u)));
    if (onCall) onCall();
    return true;
  }
  QString introspect(const QString&) const override { return {}; }
  std::vector<QList<QVariant>> calls;
  std::function<void()> onCall;
};

TEST(DesktopNotifications, APageNotificationBecomesAFreedesktopNotification) {
  testing::qtApplication();
  const QString address = testing::privateSessionBus();

  QDBusConnection desktop = QDBusConnection::connectToBus(address, QStringLiteral("desktop"));
  FakeNotificationService service;
  ASSERT_TRUE(
      desktop.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &service));
  ASSERT_TRUE(desktop.registerService(QStringLiteral("org.freedesktop.Notifications")));

  QEventLoop loop;
  service.onCall = [&] { loop.quit(); };
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);  // the limit, not a pause
  showDesktopNotification(QStringLiteral("Session done"), QStringLiteral("Your chamber is ready"));
  loop.exec();

  ASSERT_EQ(service.calls.size(), 1u);
  const QList<QVariant>& args = service.calls.front();
  ASSERT_EQ(args.size(), 8);
  EXPECT_EQ(args[0].toString(), QStringLiteral("Trovik Switch Controller"));  // app name
  EXPECT_EQ(args[3].toString(), QStringLiteral("Session done"));              // summary
  EXPECT_EQ(args[4].toString(), QStringLiteral("Your chamber is ready"));     // body
  desktop.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
  desktop.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
  QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
}

}  // namespace
}  // namespace trovik::host
