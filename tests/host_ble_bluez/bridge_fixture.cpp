/*
 * Runs the real bridge and BlueZ backend against a simulated rig in a child process, all on the
 * test's own thread. startRigs launches the simulator, reads its private bus address from its
 * first output line, connects to that bus and builds backend and bridge on it. Commands then go in
 * through the command table, and the events they cause are recorded in a list. Nothing moves
 * unless the Qt event loop runs, so the waiting helpers go through runUntil, which handles events
 * until a condition holds or time is up.
 */
#include "tests/host_ble_bluez/bridge_fixture.h"

#include <sys/prctl.h>

#include <QDeadlineTimer>
#include <QEventLoop>
#include <csignal>

namespace trovik::testing {

QCoreApplication& testApplication() {
  // QCoreApplication keeps references to argc and argv, so they must live as long as it does;
  // hence the statics. The application is never deleted.
  static int argc = 1;
  static char name[] = "tests";
  static char* argv[] = {name, nullptr};
  static auto* app = new QCoreApplication(argc, argv);
  return *app;
}

bool runUntil(const std::function<bool()>& done, int limitMs) {
  testApplication();
  QDeadlineTimer deadline(limitMs);
  while (!done()) {
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // limit of 0.
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(
        QEventLoop::WaitForMoreEvents,
        static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
  }
  return true;
}

RigSimProcess::RigSimProcess(const QStringList& args) {
  testApplication();
  // rig-sim (and its bus) end with the test, however it ends.
  process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.start(QStringLiteral(RIG_SIM_PATH), args);
  // On any failure in here address_ stays empty, which is what started() reports.
  if (!process_.waitForStarted(5000)) return;
  QDeadlineTimer deadline(5000);
  while (!process_.canReadLine() && !deadline.hasExpired())
    process_.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
  const QString first = QString::fromUtf8(process_.readLine()).trimmed();
  const QString prefix = QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS=");
  if (first.startsWith(prefix)) address_ = first.mid(prefix.size());
  // Connected only after the address line has been read, so that line never lands in lines_.
  // Output already buffered by now is picked up by the next call of lines().
  QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] { collect(); });
}

RigSimProcess::~RigSimProcess() {
  // The handler uses lines_ and partial_, which are destroyed before process_, so no signal may
  // reach it from here on.
  process_.disconnect();
  process_.terminate();
  if (!process_.waitForFinished(3000)) process_.kill();
  process_.waitForFinished(1000);
}

bool RigSimProcess::send(const std::string& line) {
  process_.write(QByteArray::fromStdString(line + "\n"));
  return waitForLine("ok " + line, 2000);
}

void RigSimProcess::collect() {
  partial_ += process_.readAllStandardOutput().toStdString();
  std::size_t nl;
  // Output arrives in arbitrary pieces: "rx A" followed by "B\ntx" yields the line "rx AB" and
  // keeps "tx" for the next call.
  while ((nl = partial_.find('\n')) != std::string::npos) {
    lines_.push_back(partial_.substr(0, nl));
    partial_.erase(0, nl + 1);
  }
}

const std::vector<std::string>& RigSimProcess::lines() {
  collect();
  return lines_;
}

bool RigSimProcess::waitForLine(const std::string& line, int limitMs) {
  return runUntil(
      [&] {
        const auto& l = lines();
        return std::find(l.begin(), l.end(), line) != l.end();
      },
      limitMs);
}

void BridgeTest::startRigs(const QStringList& rigs, const QStringList& extraArgs) {
  QStringList args = extraArgs;
  for (const QString& r : rigs) args << QStringLiteral("--rig") << r;
  sim = std::make_unique<RigSimProcess>(args);
  ASSERT_TRUE(sim->started()) << "rig-sim did not print its bus address";
  static int connections = 0;
  // Qt returns the existing connection when a name is reused, which would tie a later test to an
  // earlier simulator's bus.
  const QString name = QStringLiteral("bridge-under-test-%1").arg(++connections);
  QDBusConnection bus = QDBusConnection::connectToBus(sim->address(), name);
  ASSERT_TRUE(bus.isConnected()) << bus.lastError().message().toStdString();
  clock = std::make_unique<QtClock>();
  backend = std::make_unique<ble::BleBackendBluez>(bus);
  bridge = std::make_unique<ble::BleBridge>(*backend, *clock, table, log);
  bridge->registerCommands();
  // recording is declared after events, so it is destroyed first and the callback cannot write to
  // a dead list.
  recording = table.listenAll([this](const std::string& e, const Json& p) {
    events.push_back({e, p});
  });
}

CommandResult BridgeTest::invoke(const std::string& name, Json args, int limitMs) {
  Task<CommandResult> task = table.invoke(name, std::move(args));
  task.start();
  if (!runUntil([&] { return task.done(); }, limitMs))
    return fail("test: " + name + " did not finish");
  return task.result();
}

std::vector<RecordedEvent> BridgeTest::eventsNamed(const std::string& name) const {
  std::vector<RecordedEvent> out;
  for (const auto& e : events)
    if (e.name == name) out.push_back(e);
  return out;
}

bool BridgeTest::waitForEvent(const std::function<bool(const RecordedEvent&)>& match, int limitMs) {
  // Events recorded before the call count too. Clear the list first when only a new one will do.
  return runUntil([&] { return countEvents(match) > 0; }, limitMs);
}

std::size_t BridgeTest::countEvents(const std::function<bool(const RecordedEvent&)>& match) const {
  return static_cast<std::size_t>(std::count_if(events.begin(), events.end(), match));
}

Json characteristicArgs(const std::string& id, const char* service, const char* characteristic) {
  return {{"deviceId", id}, {"service", service}, {"characteristic", characteristic}};
}

CommandResult BridgeTest::connectAndSubscribe(const std::string& id) {
  auto connected = invoke("ble_connect", {{"deviceId", id}, {"timeoutMs", 5000}});
  if (!connected) return connected;
  return invoke("ble_start_notifications", characteristicArgs(id, FRAME_SERVICE, NOTIFY_CHAR));
}

}  // namespace trovik::testing
