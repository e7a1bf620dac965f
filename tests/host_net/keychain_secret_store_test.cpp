// The secret store against a real secret service: GNOME Keyring on a private session bus
// started for each case (no service activation, so nothing else can appear on it), and the
// fallback to the private file when no secret service is on the bus or there is no bus.
// The store runs in a process of its own (secret_store_check), since the secret service
// client keeps its first bus connection for the life of a process.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/host_update/qt_core_app.h"

namespace {

constexpr const char* SECRET = R"({"access_token":"eyJ.very-secret","refresh_token":"r-9"})";

// A session bus that only knows the names its clients take.
constexpr const char* BUS_CONFIG = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>
 <policy context="default"><allow user="*"/><allow own="*"/><allow send_type="method_call"/>
  <allow send_destination="*"/><allow receive_sender="*"/></policy></busconfig>
)";

enum class Bus { WithKeyring, WithoutSecretService, None };

struct CheckRun {
  int exitCode = -1;
  QStringList lines;
  bool has(const QString& line) const { return lines.contains(line); }
  qsizetype count(const QString& line) const { return lines.count(line); }
};

class KeychainSecretStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    trovik::testing::qtCoreApp();
    for (const char* dir : {"home", "data", "run", "config"})
      QDir(temp.path()).mkpath(QString::fromLatin1(dir));
    QFile::setPermissions(path("run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile conf(path("bus.conf"));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write(BUS_CONFIG);
  }

  QString path(const char* name) const { return temp.filePath(QString::fromLatin1(name)); }

  // Runs secret_store_check on the given bus with a private home for the keyring.
  CheckRun check(Bus bus) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), path("home"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("run"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("home"));
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY",
                             "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION"})
      env.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(env);
    const QStringList checkArgs{QStringLiteral(SECRET_STORE_CHECK), path("config"),
                                QStringLiteral("com.trovik.dabber.desktop.test"),
                                QString::fromLatin1(SECRET)};
    if (bus == Bus::None) {
      process.start(checkArgs.front(), checkArgs.mid(1));
    } else {
      QStringList command{QStringLiteral("--config-file=") + path("bus.conf"),
                          QStringLiteral("--")};
      if (bus == Bus::WithKeyring)
        command << QStringLiteral(WITH_KEYRING) << QStringLiteral(GNOME_KEYRING_DAEMON);
      process.start(QStringLiteral(DBUS_RUN_SESSION), command + checkArgs);
    }
    CheckRun run;
    if (!process.waitForFinished(30000)) {
      process.kill();
      process.waitForFinished();
      ADD_FAILURE() << "secret_store_check did not finish";
      return run;
    }
    run.exitCode = process.exitCode();
    run.lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    run.lines += QString::fromUtf8(process.readAllStandardError()).split(QLatin1Char('\n'));
    return run;
  }

  void expectNoSecretLogged(const CheckRun& run) {
    for (const QString& line : run.lines) {
      if (!line.startsWith(QStringLiteral("log: "))) continue;
      EXPECT_FALSE(line.contains(QStringLiteral("very-secret"))) << line.toStdString();
    }
  }

  QTemporaryDir temp;
};

TEST_F(KeychainSecretStoreTest, SecretsGoToTheKeyringWhenASecretServiceAnswers) {
  const CheckRun run = check(Bus::WithKeyring);
  ASSERT_EQ(run.exitCode, 0) << run.lines.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(run.has(QStringLiteral("concurrent written 1")));
  EXPECT_TRUE(run.has(QStringLiteral("chosen keychain")));
  EXPECT_TRUE(run.has(QStringLiteral("written 1")));
  EXPECT_TRUE(run.has(QStringLiteral("read ") + QString::fromLatin1(SECRET)));
  EXPECT_TRUE(run.has(QStringLiteral("in keychain ") + QString::fromLatin1(SECRET)));
  EXPECT_TRUE(run.has(QStringLiteral("removed 1")));
  EXPECT_TRUE(run.has(QStringLiteral("after (absent)")));
  EXPECT_EQ(
      run.count(QStringLiteral("log: secrets: keeping secrets in the system's secret service")), 1);
  EXPECT_FALSE(QFile::exists(path("config") + QStringLiteral("/secrets.json")));
  expectNoSecretLogged(run);
}

TEST_F(KeychainSecretStoreTest, SecretsGoToThePrivateFileWithoutASecretService) {
  for (const Bus bus : {Bus::WithoutSecretService, Bus::None}) {
    const CheckRun run = check(bus);
    const std::string all = run.lines.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(run.exitCode, 0) << all;
    EXPECT_TRUE(run.has(QStringLiteral("concurrent written 1"))) << all;
    EXPECT_TRUE(run.has(QStringLiteral("chosen file"))) << all;
    EXPECT_TRUE(run.has(QStringLiteral("written 1"))) << all;
    EXPECT_TRUE(run.has(QStringLiteral("read ") + QString::fromLatin1(SECRET))) << all;
    // Without a secret service the keychain cannot answer a read at all: nothing went there.
    EXPECT_TRUE(run.has(QStringLiteral("in keychain (no answer)"))) << all;
    EXPECT_TRUE(run.has(QStringLiteral("after (absent)"))) << all;
    EXPECT_EQ(run.count(QStringLiteral(
                  "log: secrets: no secret service, keeping secrets in a private file")),
              1)
        << all;
    EXPECT_TRUE(QFile::exists(path("config") + QStringLiteral("/secrets.json"))) << all;
    expectNoSecretLogged(run);
  }
}

}  // namespace
