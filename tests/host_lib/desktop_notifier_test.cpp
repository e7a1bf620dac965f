#include "host/lib/desktop_notifier.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QEventLoop>
#include <QTimer>

#include "tests/host_lib/private_session_bus.h"
#include "tests/host_lib/qt_application.h"

namespace trovik::host {
namespace {

// The desktop's notification service on a private session bus: records each Notify call
// and answers with ids 41, 42, …
class NumberingNotificationService final : public QDBusVirtualObject {
 public:
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() != QStringLiteral("Notify")) return false;
    calls.push_back(message.arguments());
    connection.send(message.createReply(QVariant::fromValue(nextId++)));
    if (onCall) onCall();
    return true;
  }
  QString introspect(const QString&) const override { return {}; }
  std::vector<QList<QVariant>> calls;
  unsigned nextId = 41;
  std::function<void()> onCall;
};

class DesktopNotifierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::qtApplication();
    const QString address = testing::privateSessionBus();
    desktop = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(address, QStringLiteral("desktop")));
    ASSERT_TRUE(
        desktop->registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &service));
    ASSERT_TRUE(desktop->registerService(QStringLiteral("org.freedesktop.Notifications")));
  }
  void TearDown() override {
    desktop->unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    desktop->unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    desktop.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
  }

  // Shows one notification and waits (at most 10 s) until the service answered it.
  void showAndWait(const app::SystemNotification& n) {
    const std::size_t before = service.calls.size();
    notifier.show(n);
    QEventLoop loop;
    service.onCall = [&] { loop.quit(); };
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);  // the limit, not a pause
    if (service.calls.size() == before) loop.exec();
    // The bus keeps each connection's messages in order. Once the service's connection has an
    // answer to a later call, its reply with the new id has reached the bus and was passed on;
    // once the notifier's connection has an answer to a later call, that reply is waiting in
    // its queue.
    roundTrip(*desktop);
    roundTrip(QDBusConnection::sessionBus());
    QCoreApplication::processEvents();
  }

  static void roundTrip(const QDBusConnection& connection) {
    connection.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
  }

  std::unique_ptr<QDBusConnection> desktop;
  NumberingNotificationService service;
  DesktopNotifier notifier;
};

TEST_F(DesktopNotifierTest, NothingIsShownBeforePermissionIsGranted) {
  EXPECT_EQ(notifier.permission(), app::NotificationPermission::Undecided);
  notifier.show({"Low battery", "x", "low-battery"});
  // The bus keeps each connection's messages in order: once a later call of the notifier's
  // connection came back, a Notify sent before it has reached the service's connection, and
  // once a call of the service's connection came back, that Notify was handled.
  roundTrip(QDBusConnection::sessionBus());
  roundTrip(*desktop);
  QCoreApplication::processEvents();
  EXPECT_TRUE(service.calls.empty());
}

TEST_F(DesktopNotifierTest, ANewerNotificationReplacesTheOneWithTheSameTag) {
  app::NotificationPermission decided = app::NotificationPermission::Undecided;
  notifier.requestPermission([&](app::NotificationPermission p) { decided = p; });
  EXPECT_EQ(decided, app::NotificationPermission::Granted);

  showAndWait({"Low battery", "Your Switch is at 20% battery remaining.", "low-battery"});
  showAndWait({"Low battery", "Your Switch is at 19% battery remaining.", "low-battery"});
  showAndWait({"Other", "x", "other"});
  ASSERT_EQ(service.calls.size(), 3U);
  EXPECT_EQ(service.calls[0][1].toUInt(), 0U);   // replaces nothing
  EXPECT_EQ(service.calls[1][1].toUInt(), 41U);  // replaces the first
  EXPECT_EQ(service.calls[2][1].toUInt(), 0U);   // another tag
  EXPECT_EQ(service.calls[1][3].toString(), QStringLiteral("Low battery"));
  EXPECT_EQ(service.calls[1][4].toString(),
            QStringLiteral("Your Switch is at 19% battery remaining."));
}

}  // namespace
}  // namespace trovik::host
