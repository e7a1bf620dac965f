#pragma once

#include <QDBusServiceWatcher>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <map>
#include <memory>

#include "tools/rig-sim/bluez_object_tree.h"
#include "tools/rig-sim/control_line.h"
#include "tools/rig-sim/rig_config.h"
#include "tools/rig-sim/rig_model.h"

namespace trovik::rigsim {

// The org.bluez service as a GATT central sees it: one powered adapter (hci0) and one
// device object per simulated rig, with the Device Information firmware revision and the
// model's frame service. Timing and error texts follow BlueZ 5.66: the Connect reply comes
// before the GATT objects and ServicesResolved, a lost link shows only as
// ServicesResolved=false then Connected=false, and calls on a dropped link fail with
// org.bluez.Error.Failed "Not connected".
class FakeBluez final : public QObject {
 public:
  // Without an adapter it stands for a stack whose machine has no Bluetooth controller.
  FakeBluez(const QDBusConnection& bus, const std::vector<RigConfig>& rigs, bool withAdapter = true,
            QObject* parent = nullptr);
  ~FakeBluez() override;

  // Registers org.bluez and the object tree on the bus.
  bool start(QString* error);
  // Applies one control line; the error says why it could not.
  Result<void> control(const ControlLine& line);

 private:
  struct Rig;

  bool handleCall(const QDBusMessage& m);
  void adapterCall(const QDBusMessage& m);
  void deviceCall(Rig& rig, const QDBusMessage& m);
  void characteristicCall(Rig& rig, const QDBusMessage& m);
  void startDiscovery(const QDBusMessage& m);
  void stopDiscovery(const QDBusMessage& m);
  void stopDiscoveryFor(const QString& client);
  void connectDevice(Rig& rig, const QDBusMessage& m);
  void resolveServices(Rig& rig);
  void closeLink(Rig& rig);
  void writeValue(Rig& rig, const QDBusMessage& m);
  void readValue(Rig& rig, const QDBusMessage& m);
  void notify(Rig& rig, const rig::Bytes& value);
  void appear(Rig& rig);
  void scheduleAppearances();
  void tick();
  void streamTick(Rig& rig);
  Rig* rigAt(const QString& path);
  Rig* rigByAddress(const std::string& address);
  QString devicePath(const Rig& rig) const;

  QDBusConnection bus_;
  std::unique_ptr<BluezObjectTree> tree_;
  std::vector<std::unique_ptr<Rig>> rigs_;
  QSet<QString> discoverers_;
  QDBusServiceWatcher watcher_;
  QTimer ticker_;
  bool withAdapter_;
};

}  // namespace trovik::rigsim
