/*
 * Declares a BLE backend that turns its operations into D-Bus calls and answers questions about
 * devices from a BluezMirror. Operations that depend on a reply return a OneShot at once and are
 * completed later, while knownDevices, advertisement, isConnected and openNotifications return
 * their result directly. Callers name a device by a std::string id and D-Bus by an object path, so
 * pathOf and idOf translate between the two.
 */
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <map>

#include "host/ble/ble_backend.h"
#include "host/ble/bluez_mirror.h"

namespace trovik::ble {

// BleBackend on BlueZ's D-Bus API (org.bluez on the system bus), asynchronous on the
// thread that owns it. It subscribes to BlueZ's signals first and then takes a snapshot
// of its objects, so no change between the two is missed.
class BleBackendBluez final : public QObject, public BleBackend {
  Q_OBJECT

 public:
  explicit BleBackendBluez(QDBusConnection bus, QObject* parent = nullptr);

  void setEventSink(std::function<void(const AdapterEvent&)> sink) override;
  OneShot<Result<void>> openAdapter() override;
  OneShot<Result<void>> startScan() override;
  OneShot<Result<void>> stopScan() override;
  std::vector<std::string> knownDevices() const override;
  std::optional<Advertisement> advertisement(const std::string& id) const override;
  bool isConnected(const std::string& id) const override;
  OneShot<Result<void>> connect(const std::string& id) override;
  OneShot<Result<std::vector<GattCharacteristic>>> discoverServices(const std::string& id) override;
  // Takes only a handler and returns the Subscription that stands for it; asking a characteristic
  // to send values is the separate subscribe call.
  Result<Subscription> openNotifications(const std::string& id,
                                         std::function<void(const Notification&)> onValue) override;
  OneShot<Result<void>> disconnect(const std::string& id) override;
  OneShot<Result<void>> write(const std::string& id, const GattCharacteristic& c,
                              const Bytes& value, bool withResponse) override;
  OneShot<Result<Bytes>> read(const std::string& id, const GattCharacteristic& c) override;
  OneShot<Result<void>> subscribe(const std::string& id, const GattCharacteristic& c) override;
  OneShot<Result<void>> unsubscribe(const std::string& id, const GattCharacteristic& c) override;

 private Q_SLOTS:
  // Takes the whole QDBusMessage because BluezMirror::apply sorts signals by their interface,
  // member and path.
  void onSignal(const QDBusMessage& signal);

 private:
  using Reply = std::function<void(const QDBusMessage&)>;
  struct Listener {
    QString device;
    std::function<void(const Notification&)> onValue;
  };

  void call(const QString& path, const QString& iface, const QString& method,
            const QVariantList& args, int timeoutMs, Reply done);
  // onOk may be left empty, and calling an empty std::function throws, so it has to be tested
  // before use.
  OneShot<Result<void>> callVoid(const QString& path, const QString& iface, const QString& method,
                                 const QVariantList& args, int timeoutMs,
                                 std::function<void()> onOk = {});
  void adapterOpened(const QDBusMessage& reply);
  void finishDiscoveries(const QString& device, const std::optional<std::string>& error);
  std::vector<GattCharacteristic> characteristicsOf(const QString& device) const;
  // An id may have no object path, so callers must handle the empty result.
  std::optional<QString> pathOf(const std::string& id) const;
  std::string idOf(const QString& device) const;

  // QDBusConnection is a handle: copies refer to the same underlying connection.
  QDBusConnection bus_;
  BluezMirror mirror_;
  std::function<void(const AdapterEvent&)> sink_;
  std::optional<QString> adapter_;
  bool subscribed_ = false;
  bool opening_ = false;
  bool scanning_ = false;
  std::vector<OneShot<Result<void>>> adapterWaiters_;
  // A multimap, so several discoveries can wait on the same device path.
  std::multimap<QString, OneShot<Result<std::vector<GattCharacteristic>>>> discoveries_;
  // Keyed by number and not by device, so two listeners on one device stay separate.
  std::map<std::uint64_t, Listener> listeners_;
  std::uint64_t nextListener_ = 1;
};

}  // namespace trovik::ble
