#pragma once

#include <optional>
#include <string>

#include "core/task.h"

namespace trovik {

// Secrets of the account (session with its refresh token, recovery code), kept by the
// operating system's secret service where one runs and otherwise in a file only the user
// can read. Like the preference store it never fails to its callers: a refused read is an
// absent secret, a refused write or removal answers false (and the store logs why, without
// the secret).
class SecretStore {
 public:
  virtual ~SecretStore() = default;
  virtual Task<std::optional<std::string>> read(std::string key) = 0;
  virtual Task<bool> write(std::string key, std::string value) = 0;
  virtual Task<bool> remove(std::string key) = 0;
};

}  // namespace trovik
