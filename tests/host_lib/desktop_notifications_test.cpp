#include "host/lib/desktop_notifications.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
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

// The data folders the icon theme is looked up in ($XDG_DATA_HOME, $XDG_DATA_DIRS), pointed at
// empty folders of the test's own; `installIcon` puts the program's icon into the theme there.
class IconThemeFolders {
 public:
  IconThemeFolders()
      : home_(qgetenv("XDG_DATA_HOME")),
        dirs_(qgetenv("XDG_DATA_DIRS")),
        had_home_(qEnvironmentVariableIsSet("XDG_DATA_HOME")),
        had_dirs_(qEnvironmentVariableIsSet("XDG_DATA_DIRS")) {
    qputenv("XDG_DATA_HOME", QDir(folder_.path()).filePath(QStringLiteral("home")).toUtf8());
    qputenv("XDG_DATA_DIRS", QDir(folder_.path()).filePath(QStringLiteral("system")).toUtf8());
  }
  ~IconThemeFolders() {
    if (had_home_)
      qputenv("XDG_DATA_HOME", home_);
    else
      qunsetenv("XDG_DATA_HOME");
    if (had_dirs_)
      qputenv("XDG_DATA_DIRS", dirs_);
    else
      qunsetenv("XDG_DATA_DIRS");
  }
  IconThemeFolders(const IconThemeFolders&) = delete;
  IconThemeFolders& operator=(const IconThemeFolders&) = delete;

  void installIcon() const {
    const QString apps =
        QDir(folder_.path()).filePath(QStringLiteral("system/icons/hicolor/48x48/apps"));
    ASSERT_TRUE(QDir().mkpath(apps));
    ASSERT_TRUE(QFile::copy(QStringLiteral(":/icons/48x48/apps/com.trovik.dabber.desktop.png"),
                            QDir(apps).filePath(QStringLiteral("com.trovik.dabber.desktop.png"))));
  }

 private:
  QTemporaryDir folder_;
  QByteArray home_;
  QByteArray dirs_;
  bool had_home_;
  bool had_dirs_;
};

class DesktopNotificationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::qtApplication();
    desktop = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(testing::privateSessionBus(), QStringLiteral("desktop")));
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

  // Shows one notification and returns the Notify call's arguments (waits at most 10 s).
  QList<QVariant> showAndReceive(const QString& title, const QString& body) {
    QEventLoop loop;
    service.onCall = [&] { loop.quit(); };
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);  // the limit, not a pause
    showDesktopNotification(title, body);
    loop.exec();
    EXPECT_EQ(service.calls.size(), 1U);
    return service.calls.empty() ? QList<QVariant>() : service.calls.front();
  }

  IconThemeFolders themes;
  std::unique_ptr<QDBusConnection> desktop;
  FakeNotificationService service;
};

TEST_F(DesktopNotificationsTest, APageNotificationBecomesAFreedesktopNotification) {
  const QList<QVariant> args =
      showAndReceive(QStringLiteral("Session done"), QStringLiteral("Your chamber is ready"));
  ASSERT_EQ(args.size(), 8);
  EXPECT_EQ(args[0].toString(), QStringLiteral("Trovik Switch Controller"));  // app name
  EXPECT_EQ(args[3].toString(), QStringLiteral("Session done"));              // summary
  EXPECT_EQ(args[4].toString(), QStringLiteral("Your chamber is ready"));     // body
  const auto hints = qdbus_cast<QVariantMap>(args[6]);
  EXPECT_EQ(hints.value(QStringLiteral("desktop-entry")).toString(),
            QStringLiteral("com.trovik.dabber.desktop"));
}

// Installed, the icon theme has the avatar and the notification names it; run from the build
// folder (no icon installed anywhere), the notification carries the avatar's pixels instead of
// naming an icon nobody has.
TEST_F(DesktopNotificationsTest, CarriesTheAvatarWhetherOrNotItsIconIsInstalled) {
  struct Case {
    bool installed;
    QString appIcon;
  };
  for (const Case& c :
       {Case{false, QString()}, Case{true, QStringLiteral("com.trovik.dabber.desktop")}}) {
    SCOPED_TRACE(c.installed ? "icon installed" : "no icon installed");
    if (c.installed) themes.installIcon();
    service.calls.clear();
    const QList<QVariant> args =
        showAndReceive(QStringLiteral("Low battery"), QStringLiteral("Your Switch is at 20%"));
    ASSERT_EQ(args.size(), 8);
    EXPECT_EQ(args[2].toString(), c.appIcon);
    const auto hints = qdbus_cast<QVariantMap>(args[6]);
    ASSERT_EQ(hints.contains(QStringLiteral("image-data")), !c.installed);
    if (c.installed) continue;

    // (iiibiiay): width, height, row stride, alpha, bits per sample, channels, pixels.
    const auto image = hints.value(QStringLiteral("image-data")).value<QDBusArgument>();
    int width = 0, height = 0, stride = 0, bits = 0, channels = 0;
    bool alpha = false;
    QByteArray pixels;
    image.beginStructure();
    image >> width >> height >> stride >> alpha >> bits >> channels >> pixels;
    image.endStructure();
    EXPECT_EQ(width, 128);
    EXPECT_EQ(height, 128);
    EXPECT_EQ(stride, 128 * 4);
    EXPECT_TRUE(alpha);
    EXPECT_EQ(bits, 8);
    EXPECT_EQ(channels, 4);
    ASSERT_EQ(pixels.size(), 128 * 128 * 4);
    // The avatar: a see-through corner and an opaque middle, the ring's purple-to-blue.
    EXPECT_EQ(static_cast<unsigned char>(pixels[3]), 0);
    const qsizetype middle = (64 * 128 + 64) * 4;
    EXPECT_EQ(static_cast<unsigned char>(pixels[middle + 3]), 255);
  }
}

}  // namespace
}  // namespace trovik::host
