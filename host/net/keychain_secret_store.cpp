#include "host/net/keychain_secret_store.h"

#include <qt6keychain/keychain.h>

#include "core/one_shot.h"

namespace trovik::host::net {
namespace {

// The key of the entry `answers()` looks for; it is never written.
constexpr const char* PROBE_KEY = "probe";

struct Outcome {
  QKeychain::Error error = QKeychain::NoError;
  QString errorText;
  QByteArray data;
};

// Runs a job to its end. The job frees itself when it has finished; it is never freed
// earlier, since the secret service's callbacks point at it. If the awaiting coroutine is
// gone by then, the outcome is dropped.
Task<Outcome> run(QKeychain::Job* job) {
  OneShot<Outcome> done;
  job->setAutoDelete(true);
  QObject::connect(job, &QKeychain::Job::finished, [done](QKeychain::Job* finished) {
    Outcome out{finished->error(), finished->errorString(), {}};
    if (auto* reading = qobject_cast<QKeychain::ReadPasswordJob*>(finished))
      out.data = reading->binaryData();
    done.set(std::move(out));
  });
  job->start();
  Outcome out = co_await done;
  co_return out;
}

}  // namespace

KeychainSecretStore::KeychainSecretStore(Logger& log, QString service)
    : service_(std::move(service)), log_(log) {}

Task<SecretRead> KeychainSecretStore::read(std::string key) {
  auto* job = new QKeychain::ReadPasswordJob(service_);
  job->setKey(QString::fromStdString(key));
  const Outcome out = co_await run(job);
  if (out.error == QKeychain::EntryNotFound) co_return std::nullopt;
  if (out.error != QKeychain::NoError) {
    log_.log("secrets: the secret service refused a read: " + out.errorText.toStdString());
    co_return fail("the secret service refused a read");
  }
  co_return out.data.toStdString();
}

Task<bool> KeychainSecretStore::write(std::string key, std::string value) {
  auto* job = new QKeychain::WritePasswordJob(service_);
  job->setKey(QString::fromStdString(key));
  job->setBinaryData(QByteArray::fromStdString(value));
  const Outcome out = co_await run(job);
  if (out.error == QKeychain::NoError) co_return true;
  log_.log("secrets: the secret service refused a write: " + out.errorText.toStdString());
  co_return false;
}

Task<bool> KeychainSecretStore::remove(std::string key) {
  auto* job = new QKeychain::DeletePasswordJob(service_);
  job->setKey(QString::fromStdString(key));
  const Outcome out = co_await run(job);
  if (out.error == QKeychain::NoError || out.error == QKeychain::EntryNotFound) co_return true;
  log_.log("secrets: the secret service refused a removal: " + out.errorText.toStdString());
  co_return false;
}

Task<bool> KeychainSecretStore::answers() {
  auto* job = new QKeychain::ReadPasswordJob(service_);
  job->setKey(QString::fromLatin1(PROBE_KEY));
  const Outcome out = co_await run(job);
  co_return out.error == QKeychain::NoError || out.error == QKeychain::EntryNotFound;
}

}  // namespace trovik::host::net
