#include "host/net/system_secret_store.h"

namespace trovik::host::net {

// Marks the probe as running for as long as its caller runs it. When the probe ends, or its
// caller is cancelled half-way, the calls waiting for it go on (and one of them probes
// again if no store was chosen).
class SystemSecretStore::ProbeTurn {
 public:
  explicit ProbeTurn(SystemSecretStore& store) : store_(store) { store_.probing_ = true; }
  ProbeTurn(const ProbeTurn&) = delete;
  ProbeTurn& operator=(const ProbeTurn&) = delete;
  ~ProbeTurn() {
    store_.probing_ = false;
    for (const auto& waiter : std::exchange(store_.waiting_, {})) waiter.set(true);
  }

 private:
  SystemSecretStore& store_;
};

SystemSecretStore::SystemSecretStore(QString folder, Logger& log, QString service)
    : keychain_(log, std::move(service)), file_(std::move(folder), log), log_(log) {}

Task<SecretStore*> SystemSecretStore::chosen() {
  while (chosen_ == nullptr) {
    if (probing_) {
      OneShot<bool> turn;
      waiting_.push_back(turn);
      co_await turn;
      continue;
    }
    ProbeTurn turn(*this);
    const bool answers = co_await keychain_.answers();
    if (answers) {
      chosen_ = &keychain_;
      log_.log("secrets: keeping secrets in the system's secret service");
    } else {
      chosen_ = &file_;
      log_.log("secrets: no secret service, keeping secrets in a private file");
    }
  }
  co_return chosen_;
}

Task<SecretRead> SystemSecretStore::read(std::string key) {
  SecretStore* store = co_await chosen();
  SecretRead value = co_await store->read(std::move(key));
  co_return value;
}

Task<bool> SystemSecretStore::write(std::string key, std::string value) {
  SecretStore* store = co_await chosen();
  const bool written = co_await store->write(std::move(key), std::move(value));
  co_return written;
}

Task<bool> SystemSecretStore::remove(std::string key) {
  SecretStore* store = co_await chosen();
  const bool removed = co_await store->remove(std::move(key));
  co_return removed;
}

}  // namespace trovik::host::net
