/*
 * Loads paths of the app's origin in a real web engine page and compares the text that is shown.
 * SetUp fills a temporary folder and installs the handler on the profile; `shown` then makes a
 * page on that profile, so its request goes through the handler to the folder. The event loop has
 * to run while waiting, since both the load and the text arrive asynchronously.
 */
#include "host/lib/asset_scheme.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include "tests/host_lib/qt_application.h"

namespace trovik::host {
namespace {

// The real scheme handler in a web engine profile, serving a small folder of page files.
class AssetSchemeTest : public ::testing::Test {
 protected:
  // Runs before the fixture is constructed. SetUp would be too late, because the profile is a
  // member and needs the application to exist already.
  static void SetUpTestSuite() { testing::qtApplication(); }

  void SetUp() override {
    write(QStringLiteral("/index.html"), "<html><body>the app</body></html>");
    write(QStringLiteral("/about.html"), "<html><body>about</body></html>");
    write(QStringLiteral("/assets/index.js"), "console.log('js')");
    write(QStringLiteral("/docs/index.html"), "<html><body>docs</body></html>");
    profile.installUrlSchemeHandler(ASSET_SCHEME, &handler);
  }

  void write(const QString& key, const QByteArray& content) {
    const QString path = root.path() + key;
    // QFile creates the file but not its parent folders, so "/assets/index.js" needs "/assets"
    // made first.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
  }

  // The text the page shows for a path of the app's origin.
  QString shown(const QString& path) {
    QWebEnginePage page(&profile);
    QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
    QUrl url = startUrl();
    url.setPath(path);
    page.load(url);
    if (!loaded.wait(20000)) return QStringLiteral("<no load>");
    QString text = QStringLiteral("<no text>");
    bool done = false;
    // The text comes through a callback, so `done` tells an answer that is empty from one that has
    // not come yet.
    page.toPlainText([&](const QString& t) {
      text = t;
      done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 5000)) return QStringLiteral("<no text>");
    return text.trimmed();
  }

  // The order of these members matters: they are destroyed in reverse, so the profile goes before
  // the handler it uses, and the handler before its folder. The profile does not own the handler.
  QTemporaryDir root;
  AssetSchemeHandler handler{root.path()};
  QWebEngineProfile profile;
};

TEST_F(AssetSchemeTest, ServesFilesAndFallsBackForFoldersAndUnknownPaths) {
  const std::pair<QString, QString> cases[] = {
      {QStringLiteral("/index.html"), QStringLiteral("the app")},
      {QStringLiteral("/about"), QStringLiteral("about")},
      {QStringLiteral("/docs"), QStringLiteral("docs")},
      {QStringLiteral("/assets/index.js"), QStringLiteral("console.log('js')")},
      {QStringLiteral("/assets"), QStringLiteral("the app")},  // a folder is not a file
      {QStringLiteral("/assets/"), QStringLiteral("the app")},
      {QStringLiteral("/social"), QStringLiteral("the app")},
  };
  for (const auto& [path, text] : cases) EXPECT_EQ(shown(path), text) << path.toStdString();
}

}  // namespace
}  // namespace trovik::host
