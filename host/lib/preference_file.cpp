/*
 * The map in memory is the working copy. The constructor fills it from disk once, get answers from
 * it alone, and set and remove change it first and then have save rewrite the whole file. A failed
 * save is only logged, so memory can be ahead of the disk until a later change writes everything
 * again. Nothing here locks, so calls from several threads must not overlap.
 */
#include "host/lib/preference_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <nlohmann/json.hpp>

#include "host/lib/host_log.h"

namespace trovik::host {

// path_ is built from folder_, so folder_ must stay declared before it in the class.
PreferenceFile::PreferenceFile(QString folder)
    : folder_(std::move(folder)),
      path_(QDir(folder_).filePath(QString::fromLatin1(PREFERENCES_FILE))) {
  load();
}

void PreferenceFile::load() {
  QFile file(path_);
  if (!file.exists()) return;
  if (!file.open(QIODevice::ReadOnly)) {
    qCWarning(hostLog) << "preferences unreadable:" << file.errorString();
    return;
  }
  const QByteArray text = file.readAll();
  file.close();
  // Without exceptions a syntax error gives a discarded value, which is not an object, so broken
  // text, an empty file and a top-level array all end in the same branch below.
  const auto doc = nlohmann::json::parse(text.constData(), text.constData() + text.size(), nullptr,
                                         /*allow_exceptions=*/false);
  bool usable = doc.is_object();
  if (usable) {
    for (const auto& [key, value] : doc.items()) {
      // Values that are not text are skipped: {"a":"x","b":3} loads only a, and the next save
      // drops b from the file.
      if (value.is_string()) values_[key] = value.get<std::string>();
    }
  } else {
    // Keep the unreadable file for the user instead of overwriting it with the next write.
    const QString aside = path_ + QStringLiteral(".unreadable-") +
                          QString::number(QDateTime::currentMSecsSinceEpoch());
    const bool moved = QFile::rename(path_, aside);
    qCWarning(hostLog) << "preferences file is not a JSON object; kept aside as" << aside
                       << (moved ? "" : "(could not rename it)");
  }
}

std::optional<std::string> PreferenceFile::get(std::string_view key) const {
  const auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

// A write of the value already stored changes nothing on disk: the rig's reports re-store
// the same values many times a second, and each save is a synced write of the whole file.
void PreferenceFile::set(std::string_view key, std::string_view value) {
  const auto it = values_.find(key);
  if (it != values_.end() && it->second == value) return;
  values_[std::string(key)] = std::string(value);
  save();
}

void PreferenceFile::remove(std::string_view key) {
  const auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  save();
}

void PreferenceFile::save() const {
  if (!QDir().mkpath(folder_)) {
    qCWarning(hostLog) << "preferences not saved: cannot create" << folder_;
    return;
  }
  nlohmann::json doc = nlohmann::json::object();
  for (const auto& [key, value] : values_) doc[key] = value;
  QSaveFile file(path_);
  if (!file.open(QIODevice::WriteOnly)) {
    qCWarning(hostLog) << "preferences not saved:" << file.errorString();
    return;
  }
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  file.write(QByteArray::fromStdString(
      doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n"));
  // A write that failed above makes commit fail too, so this one check covers both, and the
  // previous file then stays in place.
  if (!file.commit()) qCWarning(hostLog) << "preferences not saved:" << file.errorString();
}

}  // namespace trovik::host
