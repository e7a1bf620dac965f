#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/secret_store.h"

namespace trovik::testing {

// Secrets in memory, answering at once. `refuse` makes every call fail as a locked or
// missing secret service would; `refuseReads` only the reads (a locked keyring whose unlock
// prompt was cancelled); `throwOnWrite` makes a write end by an exception.
class MemorySecretStore : public SecretStore {
 public:
  Task<SecretRead> read(std::string key) override {
    ++reads;
    if (refuse || refuseReads) co_return fail("the secret service refused a read");
    auto it = values.find(key);
    if (it == values.end()) co_return std::nullopt;
    co_return it->second;
  }
  Task<bool> write(std::string key, std::string value) override {
    if (throwOnWrite) throw std::runtime_error("secret store bug");
    if (refuse) co_return false;
    values[key] = value;
    co_return true;
  }
  Task<bool> remove(std::string key) override {
    if (refuse) co_return false;
    values.erase(key);
    co_return true;
  }

  std::map<std::string, std::string> values;
  bool refuse = false;
  bool refuseReads = false;
  bool throwOnWrite = false;
  int reads = 0;
};

}  // namespace trovik::testing
