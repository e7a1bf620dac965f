#pragma once

#include <QString>

#include "core/log.h"
#include "core/secret_store.h"

namespace trovik::host::net {

// The name the program's secrets are filed under in the system's secret service.
inline constexpr const char* SECRET_SERVICE_NAME = "com.trovik.dabber.desktop";

// Secrets in the system's secret service through QtKeychain (on Linux the Secret Service
// over the session bus, e.g. GNOME Keyring or KWallet). Never falls back to a plain-text
// store of its own. Each call answers when the service does; failures are logged without
// the secret and answered as the interface says.
class KeychainSecretStore final : public SecretStore {
 public:
  explicit KeychainSecretStore(Logger& log,
                               QString service = QString::fromLatin1(SECRET_SERVICE_NAME));

  Task<SecretRead> read(std::string key) override;
  Task<bool> write(std::string key, std::string value) override;
  Task<bool> remove(std::string key) override;

  // Whether a secret service answers: a read that finds the entry or reports it missing.
  // Any other answer (no service on the bus, no backend, access refused) means no.
  Task<bool> answers();

 private:
  QString service_;
  Logger& log_;
};

}  // namespace trovik::host::net
