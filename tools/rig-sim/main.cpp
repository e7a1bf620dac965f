// rig-sim: simulated Switch 2 and Switch Go rigs behind a BlueZ-compatible org.bluez
// service on a private D-Bus bus. See README.md beside this file.
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QSocketNotifier>
#include <cstdio>

#include "tools/rig-sim/control_line.h"
#include "tools/rig-sim/fake_bluez.h"
#include "tools/rig-sim/private_bus.h"

namespace {

using namespace trovik::rigsim;

// Returns the exit status, so main can report an error and leave in one statement.
int failWith(const std::string& message) {
  std::fprintf(stderr, "rig-sim: %s\n", message.c_str());
  return 2;
}

// Feeds complete lines read from standard input to `onLine`; at end of input it stops
// reading and the simulation goes on.
void readControlLines(QObject* owner, const std::function<void(const std::string&)>& onLine) {
  auto* notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, owner);
  // Shared with the callback, which outlives this function. It keeps an unfinished line until a
  // later read brings the rest.
  auto buffer = std::make_shared<std::string>();
  QObject::connect(notifier, &QSocketNotifier::activated, owner, [notifier, buffer, onLine] {
    char chunk[4096];
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    // At end of input the descriptor stays readable, so a notifier left enabled would fire without
    // pause. A read error ends input the same way.
    if (n <= 0) {
      notifier->setEnabled(false);
      return;
    }
    buffer->append(chunk, static_cast<std::size_t>(n));
    std::size_t nl;
    // One read may bring several lines, and each is handed over in order.
    while ((nl = buffer->find('\n')) != std::string::npos) {
      const std::string line = buffer->substr(0, nl);
      buffer->erase(0, nl + 1);
      onLine(line);
    }
  });
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("rig-sim"));
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Simulated Switch rigs on a BlueZ-compatible D-Bus service"));
  parser.addHelpOption();
  const QCommandLineOption busOption(
      QStringLiteral("bus"),
      QStringLiteral("Use this D-Bus address instead of starting a private bus."),
      QStringLiteral("address"));
  const QCommandLineOption rigOption(
      QStringLiteral("rig"),
      QStringLiteral("A rig: key=value pairs separated by commas (model, address, name, serial, "
                     "firmware, battery, charging, write, rssi, appear, on, curve). Repeatable."),
      QStringLiteral("spec"));
  const QCommandLineOption noAdapterOption(
      QStringLiteral("no-adapter"),
      QStringLiteral("Serve org.bluez without any adapter, like a machine without a radio."));
  parser.addOption(busOption);
  parser.addOption(noAdapterOption);
  parser.addOption(rigOption);
  parser.process(app);

  std::vector<RigConfig> rigs;
  QStringList specs = parser.values(rigOption);
  // Without --rig a single empty spec is parsed, so the simulation still asks for one rig.
  if (specs.isEmpty()) specs << QString();
  for (const QString& spec : specs) {
    auto rig = parseRigConfig(spec.toStdString());
    if (!rig) return failWith("bad --rig " + spec.toStdString() + ": " + rig.error());
    rigs.push_back(*rig);
  }

  // Declared before the bus connection and the service, so it is destroyed after them. With --bus
  // it is never started.
  PrivateBus privateBus;
  QString address = parser.value(busOption);
  if (address.isEmpty()) {
    auto started = privateBus.start();
    if (!started) return failWith(started.error());
    address = *started;
  }
  QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("rig-sim"));
  if (!bus.isConnected())
    return failWith("cannot connect to " + address.toStdString() + ": " +
                    bus.lastError().message().toStdString());
  FakeBluez bluez(bus, rigs, !parser.isSet(noAdapterOption));
  QString error;
  // Nothing is printed on failure here, so a script never gets an address for a service that did
  // not start.
  if (!bluez.start(&error)) return failWith(error.toStdString());

  // Printed once the service is on the bus, so a script can pass this setting to a client straight
  // away. The flush gets it through a pipe.
  std::printf("DBUS_SYSTEM_BUS_ADDRESS=%s\n", address.toUtf8().constData());
  std::fflush(stdout);

  readControlLines(&app, [&bluez](const std::string& text) {
    // Blank lines, including a lone carriage return, are skipped without an acknowledgement.
    if (text.find_first_not_of(" \t\r") == std::string::npos) return;
    auto line = parseControlLine(text);
    // A parse error is turned into the same result type as a failed command, so both end up in the
    // one error branch below.
    auto done = line ? bluez.control(*line) : trovik::Result<void>(trovik::fail(line.error()));
    // The acknowledgement tells a script the line took effect before it goes on.
    if (done) {
      std::printf("ok %s\n", text.c_str());
      std::fflush(stdout);
    } else {
      // A failed line gets no "ok" on stdout, only this message, and the simulation carries on.
      std::fprintf(stderr, "rig-sim: %s: %s\n", text.c_str(), done.error().c_str());
    }
  });
  return app.exec();
}
