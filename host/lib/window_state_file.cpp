/*
 * Loads and saves the window state in a given folder, leaving the JSON to parseWindowState and
 * serializeWindowState. A file that cannot be opened gives none silently, while one that cannot be
 * parsed also logs a warning.
 */
#include "host/lib/window_state_file.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "host/lib/app_identity.h"
#include "host/lib/host_log.h"

namespace trovik::host {

QString userConfigFolder() {
  return QString::fromStdString(
      configFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"), IDENTIFIER));
}

std::optional<WindowState> loadWindowState(const QString& folder, const QString& label) {
  QFile file(QDir(folder).filePath(QString::fromLatin1(WINDOW_STATE_FILE)));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray text = file.readAll();
  auto state =
      parseWindowState(std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                       label.toStdString());
  if (!state) qCWarning(hostLog) << "window state file is unreadable; using the configured size";
  return state;
}

bool saveWindowState(const QString& folder, const QString& label, const WindowState& state) {
  if (!QDir().mkpath(folder)) {
    qCWarning(hostLog) << "could not create" << folder;
    return false;
  }
  // Done on each save, so a folder that already existed with wider permissions is narrowed too.
  QFile::setPermissions(folder,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QSaveFile file(QDir(folder).filePath(QString::fromLatin1(WINDOW_STATE_FILE)));
  if (!file.open(QIODevice::WriteOnly)) {
    qCWarning(hostLog) << "could not write the window state:" << file.errorString();
    return false;
  }
  // The new text replaces the whole file, so afterwards it holds this label's object alone.
  file.write(QByteArray::fromStdString(serializeWindowState(label.toStdString(), state)));
  // commit() also fails after an earlier write error, so write() needs no check of its own; the
  // old file then stays.
  if (!file.commit()) {
    qCWarning(hostLog) << "could not write the window state:" << file.errorString();
    return false;
  }
  return true;
}

}  // namespace trovik::host
