/*
 * Keeps secrets as one JSON object on disk, with load() and save() beneath the three public calls.
 * A change loads the whole map, alters one entry and saves the whole map again. When load() gives
 * no value, the callers stop there, so save() never replaces a file that could be neither read nor
 * moved.
 */
#include "host/net/file_secret_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <nlohmann/json.hpp>

namespace trovik::host::net {
namespace {

constexpr QFileDevice::Permissions OWNER_FILE = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// On a folder the execute bit is the right to enter it; without it the owner could not open the
// file inside.
constexpr QFileDevice::Permissions OWNER_FOLDER = OWNER_FILE | QFileDevice::ExeOwner;

std::optional<std::map<std::string, std::string>> parseSecrets(const QByteArray& text) {
  // With exceptions off, malformed or empty text gives a discarded value, which is no object and
  // so ends as nullopt too.
  const auto doc = nlohmann::json::parse(text.constData(), text.constData() + text.size(), nullptr,
                                         /*allow_exceptions=*/false);
  if (!doc.is_object()) return std::nullopt;
  std::map<std::string, std::string> out;
  // Entries that are not text are skipped: {"a":"x","b":1} loads as "a" alone.
  for (const auto& [key, value] : doc.items())
    if (value.is_string()) out[key] = value.get<std::string>();
  return out;
}

}  // namespace

FileSecretStore::FileSecretStore(QString folder, Logger& log)
    : folder_(std::move(folder)),
      path_(QDir(folder_).filePath(QString::fromLatin1(SECRETS_FILE))),
      log_(log) {}

std::optional<FileSecretStore::Secrets> FileSecretStore::load() {
  QFile file(path_);
  if (!file.exists()) return Secrets{};
  std::optional<Secrets> secrets;
  if (file.open(QIODevice::ReadOnly)) {
    secrets = parseSecrets(file.readAll());
    file.close();
  }
  if (secrets) return secrets;
  // Keep the unusable file for the user instead of writing over it.
  const QString aside =
      path_ + QStringLiteral(".unreadable-") + QString::number(QDateTime::currentMSecsSinceEpoch());
  // QFile::rename never overwrites, so an existing file of that name makes it fail and nothing is
  // lost.
  if (QFile::rename(path_, aside)) {
    log_.log("secrets: the secrets file was unreadable; kept aside as " + aside.toStdString());
    return Secrets{};
  }
  log_.log("secrets: the secrets file is unreadable and could not be moved aside");
  return std::nullopt;
}

bool FileSecretStore::save(const Secrets& secrets) {
  if (!QDir().mkpath(folder_) || !QFile::setPermissions(folder_, OWNER_FOLDER)) {
    log_.log("secrets: no private folder for the secrets file");
    return false;
  }
  nlohmann::json doc = nlohmann::json::object();
  for (const auto& [key, value] : secrets) doc[key] = value;
  QSaveFile file(path_);
  // The temporary file is made private before anything is written to it.
  if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(OWNER_FILE)) {
    log_.log("secrets: the secrets file could not be written: " + file.errorString().toStdString());
    return false;
  }
  file.write(QByteArray::fromStdString(
      doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n"));
  // Write errors are remembered by QSaveFile and surface here; on failure the previous file stays
  // as it was.
  if (!file.commit()) {
    log_.log("secrets: the secrets file could not be written: " + file.errorString().toStdString());
    return false;
  }
  return true;
}

Task<SecretRead> FileSecretStore::read(std::string key) {
  const auto secrets = load();
  if (!secrets) co_return fail("the secrets file is unreadable");
  const auto it = secrets->find(key);
  // A missing key is a successful read without a value, unlike the failure above.
  if (it == secrets->end()) co_return std::nullopt;
  co_return it->second;
}

Task<bool> FileSecretStore::write(std::string key, std::string value) {
  auto secrets = load();
  if (!secrets) co_return false;
  (*secrets)[key] = std::move(value);
  co_return save(*secrets);
}

Task<bool> FileSecretStore::remove(std::string key) {
  auto secrets = load();
  if (!secrets) co_return false;
  // Removing an absent key succeeds without touching the file.
  if (secrets->erase(key) == 0) co_return true;
  co_return save(*secrets);
}

}  // namespace trovik::host::net
