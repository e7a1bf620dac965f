/*
 * Provides the Qt side of the diagnostics commands: the save dialog, a suggested file name, facts
 * about the program, platform and Bluetooth adapter, the file writer and the folder opener. The
 * functions share no state. The dialog answers later through a one-shot value, while the others
 * finish before they return, the Bluetooth query waiting on the system's reply.
 */
#include "host/lib/diagnostics_host.h"

#include <QtWebEngineCore/qtwebenginecoreglobal.h>

#include <QDBusInterface>
#include <QDBusReply>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUrl>

#include "host/lib/app_identity.h"

namespace trovik::host {

OneShot<std::optional<std::string>> askSavePath(QWidget* parent, const std::string& suggested) {
  OneShot<std::optional<std::string>> chosen;
  auto* dialog =
      new QFileDialog(parent, QStringLiteral("Save diagnostics"), QString::fromStdString(suggested),
                      QStringLiteral("Diagnostics (*.json);;All files (*)"));
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  // A name typed without an extension gets one: "report" is saved as "report.json".
  dialog->setDefaultSuffix(QStringLiteral("json"));
  dialog->selectFile(QString::fromStdString(suggested));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                   [chosen](const QString& file) { chosen.set(file.toStdString()); });
  // Closing without a file (Cancel, Escape) ends the wait with none; after a choice it is
  // ignored.
  QObject::connect(dialog, &QDialog::finished, dialog, [chosen](int) { chosen.set(std::nullopt); });
  // Returns at once, so the caller receives the one-shot while the dialog is still open; the
  // dialog deletes itself on closing.
  dialog->open();
  return chosen;
}

std::string suggestedDiagnosticsPath() {
  // UTC, with the largest unit first, so the names sort by time; 14:07:09 on 5 March 2024 gives
  // "20240305-140709".
  const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  return (QDir::homePath() + QStringLiteral("/trovik-diagnostics-") + stamp +
          QStringLiteral(".json"))
      .toStdString();
}

Json programFacts() {
  return {{"name", PRODUCT_NAME},
          {"version", VERSION},
          {"build", TROVIK_BUILD_ID},
          {"identifier", IDENTIFIER}};
}

Json platformFacts() {
  return {{"system", QSysInfo::prettyProductName().toStdString()},
          {"kernel",
           (QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion()).toStdString()},
          {"cpu", QSysInfo::currentCpuArchitecture().toStdString()},
          {"qt", qVersion()},
          {"webEngine", qWebEngineVersion()},
          {"chromium", qWebEngineChromiumVersion()}};
}

// The first adapter's properties; its address and name stay out (they identify the machine).
Json bluetoothFacts(const QDBusConnection& bus) {
  QDBusInterface properties(QStringLiteral("org.bluez"), QStringLiteral("/org/bluez/hci0"),
                            QStringLiteral("org.freedesktop.DBus.Properties"), bus);
  // The call below blocks, so a silent service may hold it up for two seconds at most instead of
  // the much longer default.
  properties.setTimeout(2000);
  const QDBusReply<QVariantMap> reply =
      properties.call(QStringLiteral("GetAll"), QStringLiteral("org.bluez.Adapter1"));
  // Without BlueZ or this adapter the facts still come back, with a null adapter and the bus
  // error's text.
  if (!reply.isValid())
    return {{"adapter", nullptr}, {"error", reply.error().message().toStdString()}};
  const QVariantMap values = reply.value();
  // Values are picked one by one so that nothing else from the reply gets into the facts; a
  // missing property reads as false.
  return {{"adapter", "hci0"},
          {"powered", values.value(QStringLiteral("Powered")).toBool()},
          {"discovering", values.value(QStringLiteral("Discovering")).toBool()}};
}

bool writePrivateTextFile(const std::string& path, const std::string& text) {
  // The text goes to a temporary file that takes the target's name only on commit, so a failed
  // write leaves an existing file as it was.
  QSaveFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly)) return false;
  // Access is narrowed to the owner before the text is written, not afterwards.
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  const QByteArray bytes = QByteArray::fromStdString(text);
  // A short write counts as a failure, and the temporary file is discarded.
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

bool openFolderInSystem(const std::string& folder) {
  const QString path = QString::fromStdString(folder);
  // Succeeds when the folder already exists, and creates it with its parents when it does not, so
  // there is something to open.
  if (!QDir().mkpath(path)) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace trovik::host
