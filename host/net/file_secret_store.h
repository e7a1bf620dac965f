#pragma once

#include <QString>
#include <map>
#include <optional>
#include <string>

#include "core/log.h"
#include "core/secret_store.h"

namespace trovik::host::net {

inline constexpr const char* SECRETS_FILE = "secrets.json";

// Secrets in "secrets.json" of the per-user configuration folder, for systems without a
// secret service: one JSON object of text keys to text values, the file readable by the
// user only (0600) in a folder only the user can enter (0700), every change written
// atomically. The file is read afresh for each call, so two programs on one folder see
// each other's changes. A file that cannot be read as such an object counts as empty and
// is kept aside under a new name; if it cannot be moved, changes are refused rather than
// written over it.
class FileSecretStore final : public SecretStore {
 public:
  FileSecretStore(QString folder, Logger& log);

  Task<SecretRead> read(std::string key) override;
  Task<bool> write(std::string key, std::string value) override;
  Task<bool> remove(std::string key) override;

 private:
  using Secrets = std::map<std::string, std::string>;
  // The file's secrets; none when it exists but could not be read or set aside.
  std::optional<Secrets> load();
  bool save(const Secrets& secrets);

  QString folder_;
  QString path_;
  Logger& log_;
};

}  // namespace trovik::host::net
