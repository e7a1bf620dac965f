#pragma once

#include <QString>
#include <vector>

#include "core/log.h"
#include "core/one_shot.h"
#include "host/net/file_secret_store.h"
#include "host/net/keychain_secret_store.h"

namespace trovik::host::net {

// The program's secret store: the system's secret service where one answers, otherwise
// the private file in `folder`. The choice is made once, at the first call, by asking the
// secret service for an entry (see KeychainSecretStore::answers); calls made meanwhile wait
// for it.
class SystemSecretStore final : public SecretStore {
 public:
  SystemSecretStore(QString folder, Logger& log,
                    QString service = QString::fromLatin1(SECRET_SERVICE_NAME));

  Task<SecretRead> read(std::string key) override;
  Task<bool> write(std::string key, std::string value) override;
  Task<bool> remove(std::string key) override;

  // The store in use, choosing it first if no call has yet.
  Task<SecretStore*> chosen();

 private:
  class ProbeTurn;

  KeychainSecretStore keychain_;
  FileSecretStore file_;
  Logger& log_;
  SecretStore* chosen_ = nullptr;
  bool probing_ = false;
  std::vector<OneShot<bool>> waiting_;
};

}  // namespace trovik::host::net
