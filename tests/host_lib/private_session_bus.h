#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>

namespace trovik::testing {

// One private session bus for the whole test program: Qt's session bus connection is made
// once per process, so every test that shows desktop notifications must share it.
inline QString privateSessionBus() {
  static QProcess* daemon = nullptr;
  static QString address;
  if (daemon == nullptr) {
    daemon = new QProcess;
    daemon->start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"),
                   QStringLiteral("--print-address=1")});
    EXPECT_TRUE(daemon->waitForReadyRead(10000));
    address = QString::fromUtf8(daemon->readLine()).trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    std::atexit([] {
      daemon->kill();
      daemon->waitForFinished();
    });
  }
  return address;
}

}  // namespace trovik::testing
