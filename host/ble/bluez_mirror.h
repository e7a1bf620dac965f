#pragma once

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QMap>
#include <QStringList>
#include <QVariantMap>
#include <map>
#include <optional>
#include <vector>

namespace trovik::ble {

// BlueZ's own D-Bus names, kept as BlueZ spells them.
namespace bluez {
inline const QString SERVICE = QStringLiteral("org.bluez");
inline const QString ADAPTER = QStringLiteral("org.bluez.Adapter1");
inline const QString DEVICE = QStringLiteral("org.bluez.Device1");
inline const QString GATT_SERVICE = QStringLiteral("org.bluez.GattService1");
inline const QString GATT_CHARACTERISTIC = QStringLiteral("org.bluez.GattCharacteristic1");
inline const QString OBJECT_MANAGER = QStringLiteral("org.freedesktop.DBus.ObjectManager");
inline const QString PROPERTIES = QStringLiteral("org.freedesktop.DBus.Properties");
}  // namespace bluez

using InterfaceMap = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, InterfaceMap>;

// A copy of BlueZ's object tree kept current from its signals, and the events those
// signals mean. Pure: it never touches a bus, so it is tested from hand-built messages.
class BluezMirror {
 public:
  struct Event {
    enum class Kind {
      DeviceFound,       // a device object appeared
      DeviceChanged,     // advertised data changed (name, signal strength, services)
      DeviceConnected,   // Connected became true
      DeviceLost,        // Connected became false: asked for or not
      ServicesResolved,  // the link's GATT objects are all there
      Value,             // a subscribed characteristic's value arrived
    };
    Kind kind;
    QString path;  // the device's path, or the characteristic's for Value
    QByteArray value;
  };
  struct Characteristic {
    QString path;
    QString serviceUuid;
    QString uuid;
    QStringList flags;
  };

  // Replaces the whole copy with a GetManagedObjects answer.
  void reset(const ManagedObjects& objects);
  // Applies one InterfacesAdded, InterfacesRemoved or PropertiesChanged signal.
  std::vector<Event> apply(const QDBusMessage& signal);

  std::optional<QString> firstAdapter() const;
  QStringList devicesOf(const QString& adapter) const;
  QVariant property(const QString& path, const QString& iface, const QString& name) const;
  bool hasInterface(const QString& path, const QString& iface) const;
  // The device's path with this Address in any letter case (ids are upper-cased), if any.
  std::optional<QString> deviceByAddress(const QString& address) const;
  std::vector<Characteristic> characteristicsOf(const QString& device) const;
  // Subscription state that the client knows before BlueZ announces it.
  void setNotifying(const QString& characteristic, bool on);

 private:
  std::vector<Event> added(const QString& path, const InterfaceMap& interfaces);
  std::vector<Event> changed(const QString& path, const QString& iface, const QVariantMap& props,
                             const QStringList& invalidated);

  std::map<QString, InterfaceMap> objects_;
};

}  // namespace trovik::ble

Q_DECLARE_METATYPE(trovik::ble::InterfaceMap)
Q_DECLARE_METATYPE(trovik::ble::ManagedObjects)
