// Latency from rig-sim sending a notification to BleBridge emitting "ble:notify", and loss
// at a steady rate. Not a test: run by hand (build/bin/ble_notify_latency [count] [seconds]).
//
// rig-sim's "stream" control sends numbered notifications carrying their send time on
// CLOCK_MONOTONIC; the bench reads the same clock when the event is emitted.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <set>

#include "core/command_table.h"
#include "core/log.h"
#include "host/ble/ble_backend_bluez.h"
#include "host/ble/ble_bridge.h"
#include "host/lib/qt_clock.h"
#include "rig/ble_commands.h"

namespace {

using namespace trovik;

const std::string RIG = "C0:FF:EE:00:00:01";

std::uint64_t monotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000'000ULL +
         static_cast<std::uint64_t>(ts.tv_nsec);
}

// Keeps the Qt event loop turning on this thread until done() holds. The condition is tested
// before the deadline, so one that already holds returns true even with a limit of 0.
bool runUntil(const std::function<bool()>& done, int limitMs) {
  QDeadlineTimer deadline(limitMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(
        QEventLoop::WaitForMoreEvents,
        static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
  }
  return true;
}

CommandResult invoke(CommandTable& table, const std::string& name, Json args) {
  Task<CommandResult> task = table.invoke(name, std::move(args));
  task.start();
  // On a timeout the unfinished task is destroyed on return and the caller gets an ordinary failed
  // result. The 20 s limit leaves room for the 5 s that ble_connect is given.
  if (!runUntil([&] { return task.done(); }, 20'000)) return fail(name + " did not finish");
  return task.result();
}

struct Run {
  std::vector<double> latenciesMs;
  std::set<std::uint32_t> seen;
};

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  // With 10,000 values and p = 0.99 the index is 9,900, the 9,901st smallest. The min keeps p = 1
  // on the last value instead of one past it.
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// Loss is counted from distinct sequence numbers, so a notification received twice cannot hide a
// lost one: 10,000 sent and 9,998 distinct gives 2 lost. The percentiles use each arrival, repeats
// included.
void report(const char* label, const Run& run, int sent) {
  std::printf("%s: sent %d, received %zu, lost %d, p50 %.3f ms, p99 %.3f ms, max %.3f ms\n", label,
              sent, run.seen.size(), sent - static_cast<int>(run.seen.size()),
              percentile(run.latenciesMs, 0.50), percentile(run.latenciesMs, 0.99),
              run.latenciesMs.empty()
                  ? 0.0
                  : *std::max_element(run.latenciesMs.begin(), run.latenciesMs.end()));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int latencyCount = argc > 1 ? std::atoi(argv[1]) : 10'000;
  const int lossSeconds = argc > 2 ? std::atoi(argv[2]) : 60;

  QProcess sim;
  sim.start(QStringLiteral(RIG_SIM_PATH),
            {QStringLiteral("--rig"), QString::fromStdString("address=" + RIG)});
  if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000))
    return std::fprintf(stderr, "no rig-sim\n"), 1;
  // The section runs from the first '=' to the end of the line, so later '=' signs survive:
  // "x=unix:path=/tmp/bus" gives "unix:path=/tmp/bus".
  const QString address = QString::fromUtf8(sim.readLine()).trimmed().section(QLatin1Char('='), 1);
  // rig-sim logs every notification; keep its pipe drained.
  QObject::connect(&sim, &QProcess::readyReadStandardOutput, [&] { sim.readAllStandardOutput(); });

  QtClock clock;
  ble::BleBackendBluez backend(QDBusConnection::connectToBus(address, QStringLiteral("bench")));
  CommandTable table;
  StderrLogger log;
  ble::BleBridge bridge(backend, clock, table, log);
  bridge.registerCommands();

  // The run that arrivals are booked to; while it is null the listener drops them.
  Run* current = nullptr;
  Subscription s = table.listen(ble::EVENT_NOTIFY, [&](const Json& p) {
    // The clock is read before any decoding, so the time spent unpacking the JSON is not counted
    // as latency.
    const std::uint64_t now = monotonicNs();
    const Json& v = p["value"];
    if (!current || v.size() != 15 || v[0] != 0xFE) return;
    std::uint32_t seq = 0;
    std::uint64_t sentNs = 0;
    // Both numbers arrive with the highest byte first: sequence bytes 0, 0, 1, 2 give 1 * 256 + 2
    // = 258.
    for (int i = 2; i < 6; ++i)
      seq = seq << 8 | v[static_cast<std::size_t>(i)].get<std::uint32_t>();
    for (int i = 6; i < 14; ++i)
      sentNs = sentNs << 8 | v[static_cast<std::size_t>(i)].get<std::uint64_t>();
    current->seen.insert(seq);
    current->latenciesMs.push_back(static_cast<double>(now - sentNs) / 1e6);
  });

  const Json notifyArgs{{"deviceId", RIG},
                        {"service", "0000fee7-0000-1000-8000-00805f9b34fb"},
                        {"characteristic", "0000fec2-0000-1000-8000-00805f9b34fb"}};
  auto connected = invoke(table, "ble_connect", {{"deviceId", RIG}, {"timeoutMs", 5000}});
  // A failed connect is carried over as the result, so the single check below reports whichever
  // step failed.
  auto subscribed = connected ? invoke(table, "ble_start_notifications", notifyArgs) : connected;
  if (!subscribed) return std::fprintf(stderr, "setup failed: %s\n", subscribed.error().c_str()), 1;
  sim.write(QByteArray::fromStdString("mute " + RIG + "\n"));

  auto stream = [&](const char* label, int count, int rate) {
    Run run;
    current = &run;
    sim.write(QByteArray::fromStdString("stream " + RIG + " " + std::to_string(count) + " " +
                                        std::to_string(rate) + "\n"));
    const int expectedMs = count * 1000 / rate;
    // 10,000 notifications at 1000/s are expected to take 10,000 ms, so the wait ends after 15 s
    // at the latest. If even one is lost the count is never reached and the full limit passes.
    runUntil([&] { return static_cast<int>(run.seen.size()) >= count; }, expectedMs + 5'000);
    // The listener outlives this local run, so the pointer must be cleared before returning; a
    // late notification would otherwise write into a destroyed object.
    current = nullptr;
    report(label, run, count);
  };
  stream("latency (1000/s)", latencyCount, 1000);
  if (lossSeconds > 0) stream("loss (200/s)", 200 * lossSeconds, 200);
  sim.terminate();
  sim.waitForFinished(3000);
  return 0;
}
