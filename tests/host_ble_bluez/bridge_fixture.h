#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QProcess>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/command_table.h"
#include "host/ble/ble_backend_bluez.h"
#include "host/ble/ble_bridge.h"
#include "host/lib/qt_clock.h"
#include "tests/support/recording_logger.h"

namespace trovik::testing {

// The event loop every Qt test runs on; made once per process.
QCoreApplication& testApplication();

// Runs the event loop until `done` holds or `limitMs` passes; says which.
bool runUntil(const std::function<bool()>& done, int limitMs);

// rig-sim as a child process on its own private bus, with its stdout lines collected.
class RigSimProcess {
 public:
  explicit RigSimProcess(const QStringList& args);
  ~RigSimProcess();
  bool started() const { return !address_.isEmpty(); }
  const QString& address() const { return address_; }
  // Sends a control line and waits for rig-sim to acknowledge it.
  bool send(const std::string& controlLine);
  // Lines printed so far (after the address line), such as "rx <address> <hex>".
  const std::vector<std::string>& lines();
  bool waitForLine(const std::string& line, int limitMs);

 private:
  void collect();
  QProcess process_;
  QString address_;
  std::string partial_;
  std::vector<std::string> lines_;
};

struct RecordedEvent {
  std::string name;
  Json payload;
};

// BleBridge on the BlueZ backend, connected to a fresh rig-sim, driven by host command
// names exactly as the page drives it.
class BridgeTest : public ::testing::Test {
 protected:
  // Rig specs for rig-sim's --rig options; one default Switch 2 when empty.
  void startRigs(const QStringList& rigs = {}, const QStringList& extraArgs = {});
  CommandResult invoke(const std::string& name, Json args, int limitMs = 20'000);
  // Starts a command and returns its task so a test can watch it run.
  std::vector<RecordedEvent> eventsNamed(const std::string& name) const;
  bool waitForEvent(const std::function<bool(const RecordedEvent&)>& match, int limitMs);
  std::size_t countEvents(const std::function<bool(const RecordedEvent&)>& match) const;
  CommandResult connectAndSubscribe(const std::string& id);

  static constexpr const char* SWITCH2 = "C0:FF:EE:00:00:01";
  static constexpr const char* SWITCHGO = "C0:FF:EE:00:00:02";
  static constexpr const char* FRAME_SERVICE = "0000fee7-0000-1000-8000-00805f9b34fb";
  static constexpr const char* WRITE_CHAR = "0000fec1-0000-1000-8000-00805f9b34fb";
  static constexpr const char* NOTIFY_CHAR = "0000fec2-0000-1000-8000-00805f9b34fb";
  // A time-setting frame, as hex text: a write the rig accepts and rig-sim logs.
  static constexpr const char* TIME_FRAME = "B1 09 07 E9 03 07 0E 05 B1";

  std::unique_ptr<RigSimProcess> sim;
  std::unique_ptr<QtClock> clock;
  std::unique_ptr<ble::BleBackendBluez> backend;
  CommandTable table;
  RecordingLogger log;
  std::unique_ptr<ble::BleBridge> bridge;
  std::vector<RecordedEvent> events;
  Subscription recording;
};

Json characteristicArgs(const std::string& id, const char* service, const char* characteristic);

}  // namespace trovik::testing
