// Runs the program's secret store once in a process of its own, for the keychain tests: they
// start it on a private session bus (with or without GNOME Keyring on it), and the secret
// service client keeps its bus connection for the life of the process.
//
// Usage: secret_store_check <config-folder> <service-name> <secret>
// First makes two calls at once, before the store is chosen, then runs the steps one by one.
// Prints one line per step ("concurrent written 1", "chosen file", "read <secret>", ...) and
// every log line of the store as "log: <line>".

#include <QCoreApplication>
#include <QTimer>
#include <iostream>
#include <string>

#include "host/net/keychain_secret_store.h"
#include "host/net/system_secret_store.h"

namespace {

using namespace trovik;

class PrintingLogger final : public Logger {
 public:
  void log(std::string_view line) override { std::cout << "log: " << line << std::endl; }
};

std::string shown(const SecretRead& read) {
  if (!read.ok()) return "(no answer)";
  return read->value_or("(absent)");
}

Task<void> exercise(host::net::SystemSecretStore& store, host::net::KeychainSecretStore& direct,
                    std::string secret) {
  SecretStore* chosen = co_await store.chosen();
  const bool keychain = dynamic_cast<host::net::KeychainSecretStore*>(chosen) != nullptr;
  std::cout << "chosen " << (keychain ? "keychain" : "file") << std::endl;
  const bool written = co_await store.write("switch2_social_auth", secret);
  std::cout << "written " << written << std::endl;
  const auto read = co_await store.read("switch2_social_auth");
  std::cout << "read " << shown(read) << std::endl;
  const auto inKeychain = co_await direct.read("switch2_social_auth");
  std::cout << "in keychain " << shown(inKeychain) << std::endl;
  const bool removed = co_await store.remove("switch2_social_auth");
  std::cout << "removed " << removed << std::endl;
  const auto after = co_await store.read("switch2_social_auth");
  std::cout << "after " << shown(after) << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 4) {
    std::cerr << "usage: secret_store_check <config-folder> <service-name> <secret>\n";
    return 2;
  }
  PrintingLogger log;
  const QString service = QString::fromLocal8Bit(argv[2]);
  host::net::SystemSecretStore store(QString::fromLocal8Bit(argv[1]), log, service);
  host::net::KeychainSecretStore direct(log, service);
  // Two calls at once, before the store is chosen: one chooses, the other waits for it.
  Task<bool> first = store.write("switch2_social_recovery", "ABCDE-FGHJK-MNPQR-STUVW");
  Task<SecretRead> second = store.read("switch2_social_recovery");
  first.start();
  second.start();
  Task<void> task = exercise(store, direct, argv[3]);
  QTimer limit;
  QObject::connect(&limit, &QTimer::timeout, &app, [] { QCoreApplication::exit(3); });
  limit.start(20000);
  QTimer poll;
  bool exercising = false;
  QObject::connect(&poll, &QTimer::timeout, &app, [&] {
    if (!exercising) {
      if (!first.done() || !second.done()) return;
      std::cout << "concurrent written " << first.result() << std::endl;
      exercising = true;
      task.start();
    }
    if (task.done()) QCoreApplication::exit(0);
  });
  poll.start(10);
  return QCoreApplication::exec();
}
