#pragma once

#include <optional>
#include <string>

#include "core/result.h"
#include "core/task.h"

namespace trovik {

// What a read found: the secret, or none when none is stored. An error when the store gave no
// answer (it refused, as a locked keyring whose unlock prompt was cancelled does, or failed):
// a secret may well be stored then, and the caller must not take it for an absent one.
using SecretRead = Result<std::optional<std::string>>;

// Secrets of the account (session with its refresh token, recovery code), kept by the
// operating system's secret service where one runs and otherwise in a file only the user
// can read. A read that got no answer is an error (see SecretRead); a refused write or
// removal answers false. The store logs why, without the secret.
class SecretStore {
 public:
  virtual ~SecretStore() = default;
  virtual Task<SecretRead> read(std::string key) = 0;
  virtual Task<bool> write(std::string key, std::string value) = 0;
  virtual Task<bool> remove(std::string key) = 0;
};

}  // namespace trovik
