/*
 * Keeps a copy of BlueZ's objects, interfaces and properties in memory, so that questions about
 * adapters, devices and characteristics need no bus call. reset fills it from a snapshot; apply
 * then updates it from one signal at a time and returns the events that follow. Additions go
 * through added and property changes through changed, both of which store the data before they
 * report it. The queries only read objects_ and give an empty or false answer for what it does not
 * hold.
 */
#include "host/ble/bluez_mirror.h"

#include <QDBusArgument>
#include <QDBusMetaType>

namespace trovik::ble {
namespace {

using Kind = BluezMirror::Event::Kind;

// Values from the bus arrive as QDBusArgument for nested types; hand-built ones as the type.
template <typename T>
T as(const QVariant& v) {
  // Marshalled data has to be unpacked with qdbus_cast, as value<T>() does not demarshal it. A
  // value of some unrelated type comes out as a default T.
  if (v.userType() == qMetaTypeId<QDBusArgument>()) return qdbus_cast<T>(v.value<QDBusArgument>());
  return v.value<T>();
}

// Nested property values (a{qv} inside a{sv}) stay QDBusArgument; plain ones are unpacked.
QVariantMap plain(const QVariantMap& props) {
  QVariantMap out;
  for (auto it = props.begin(); it != props.end(); ++it) {
    QVariant v = it.value();
    // Takes off one variant wrapper, so that later calls such as toBool and toString see the value
    // itself.
    if (v.userType() == qMetaTypeId<QDBusVariant>()) v = v.value<QDBusVariant>().variant();
    out.insert(it.key(), v);
  }
  return out;
}

// The presence of a key is enough, even if its value is the same as before. A change of Connected
// alone does not count as advertised data.
bool advertisedDataChanged(const QVariantMap& props) {
  static const QStringList keys{QStringLiteral("RSSI"),
                                QStringLiteral("Name"),
                                QStringLiteral("Alias"),
                                QStringLiteral("UUIDs"),
                                QStringLiteral("ManufacturerData"),
                                QStringLiteral("ServiceData"),
                                QStringLiteral("TxPower")};
  for (const QString& k : keys)
    if (props.contains(k)) return true;
  return false;
}

}  // namespace

void BluezMirror::reset(const ManagedObjects& objects) {
  // Earlier state is dropped, so objects that have gone do not linger. No events are returned:
  // callers have to query for devices already in the snapshot.
  objects_.clear();
  for (auto it = objects.begin(); it != objects.end(); ++it) {
    InterfaceMap ifaces;
    for (auto i = it.value().begin(); i != it.value().end(); ++i)
      ifaces.insert(i.key(), plain(i.value()));
    objects_[it.key().path()] = ifaces;
  }
}

std::vector<BluezMirror::Event> BluezMirror::apply(const QDBusMessage& m) {
  const QVariantList args = m.arguments();
  if (m.interface() == bluez::OBJECT_MANAGER && m.member() == QLatin1String("InterfacesAdded") &&
      args.size() >= 2)
    return added(as<QDBusObjectPath>(args.at(0)).path(), as<InterfaceMap>(args.at(1)));
  if (m.interface() == bluez::OBJECT_MANAGER && m.member() == QLatin1String("InterfacesRemoved") &&
      args.size() >= 2) {
    const QString path = as<QDBusObjectPath>(args.at(0)).path();
    auto it = objects_.find(path);
    if (it != objects_.end()) {
      for (const QString& iface : as<QStringList>(args.at(1))) it->second.remove(iface);
      // An object without interfaces is erased, but one that lost only some of them stays. Removal
      // changes the mirror and reports no event.
      if (it->second.isEmpty()) objects_.erase(it);
    }
    return {};
  }
  if (m.interface() == bluez::PROPERTIES && m.member() == QLatin1String("PropertiesChanged") &&
      args.size() >= 2)
    return changed(m.path(), args.at(0).toString(), plain(as<QVariantMap>(args.at(1))),
                   args.size() >= 3 ? as<QStringList>(args.at(2)) : QStringList());
  return {};
}

std::vector<BluezMirror::Event> BluezMirror::added(const QString& path,
                                                   const InterfaceMap& interfaces) {
  // Creates the object or extends a known one: interfaces not named in the signal stay, and a
  // named one has its whole property map replaced.
  InterfaceMap& object = objects_[path];
  for (auto it = interfaces.begin(); it != interfaces.end(); ++it)
    object.insert(it.key(), plain(it.value()));
  if (interfaces.contains(bluez::DEVICE)) return {{Kind::DeviceFound, path, {}}};
  return {};
}

std::vector<BluezMirror::Event> BluezMirror::changed(const QString& path, const QString& iface,
                                                     const QVariantMap& props,
                                                     const QStringList& invalidated) {
  auto it = objects_.find(path);
  // Changes to an unknown object or interface are dropped, so no half-filled entry appears that
  // lacks the other properties.
  if (it == objects_.end() || !it->second.contains(iface)) return {};
  QVariantMap& stored = it->second[iface];
  for (auto p = props.begin(); p != props.end(); ++p) stored.insert(p.key(), p.value());
  // BlueZ invalidates what it no longer knows (RSSI and TxPower once discovery stops).
  for (const QString& name : invalidated) stored.remove(name);

  // One signal can give several events, in this order: Connected and ServicesResolved both turning
  // true with a new RSSI gives DeviceChanged, DeviceConnected, ServicesResolved. Names that were
  // only invalidated give none.
  std::vector<Event> events;
  if (iface == bluez::DEVICE) {
    if (advertisedDataChanged(props)) events.push_back({Kind::DeviceChanged, path, {}});
    if (props.contains(QStringLiteral("Connected")))
      events.push_back({props.value(QStringLiteral("Connected")).toBool() ? Kind::DeviceConnected
                                                                          : Kind::DeviceLost,
                        path,
                        {}});
    // A missing property reads as false, so only a change to true is reported.
    if (props.value(QStringLiteral("ServicesResolved")).toBool())
      events.push_back({Kind::ServicesResolved, path, {}});
  } else if (iface == bluez::GATT_CHARACTERISTIC && props.contains(QStringLiteral("Value")) &&
             stored.value(QStringLiteral("Notifying")).toBool()) {
    // BlueZ also announces the cached Value after a read; only subscribed values count.
    events.push_back({Kind::Value, path, props.value(QStringLiteral("Value")).toByteArray()});
  }
  return events;
}

std::optional<QString> BluezMirror::firstAdapter() const {
  for (const auto& [path, ifaces] : objects_)
    if (ifaces.contains(bluez::ADAPTER)) return path;
  return std::nullopt;
}

QStringList BluezMirror::devicesOf(const QString& adapter) const {
  QStringList out;
  for (const auto& [path, ifaces] : objects_) {
    if (!ifaces.contains(bluez::DEVICE)) continue;
    // A device belongs to the adapter by its Adapter property or by its path. The added slash
    // keeps hci1 from claiming devices under hci10.
    if (ifaces[bluez::DEVICE].value(QStringLiteral("Adapter")).value<QDBusObjectPath>().path() ==
            adapter ||
        path.startsWith(adapter + QLatin1Char('/')))
      out << path;
  }
  return out;
}

QVariant BluezMirror::property(const QString& path, const QString& iface,
                               const QString& name) const {
  auto it = objects_.find(path);
  if (it == objects_.end()) return {};
  // value() gives an empty map or an invalid QVariant for a missing name, so callers need no check
  // for the interface first.
  return it->second.value(iface).value(name);
}

bool BluezMirror::hasInterface(const QString& path, const QString& iface) const {
  auto it = objects_.find(path);
  return it != objects_.end() && it->second.contains(iface);
}

std::optional<QString> BluezMirror::deviceByAddress(const QString& address) const {
  for (const auto& [path, ifaces] : objects_) {
    if (!ifaces.contains(bluez::DEVICE)) continue;
    const QString own = ifaces[bluez::DEVICE].value(QStringLiteral("Address")).toString();
    // Letter case is ignored, and the path is returned exactly as BlueZ gave it.
    if (own.compare(address, Qt::CaseInsensitive) == 0) return path;
  }
  return std::nullopt;
}

std::vector<BluezMirror::Characteristic> BluezMirror::characteristicsOf(
    const QString& device) const {
  // Found by their UUID properties under the device, never by handle numbers in paths.
  std::vector<Characteristic> out;
  const QString prefix = device + QLatin1Char('/');
  for (const auto& [path, ifaces] : objects_) {
    if (!path.startsWith(prefix) || !ifaces.contains(bluez::GATT_CHARACTERISTIC)) continue;
    // The const operator[] returns a temporary copy, which this reference keeps alive to the end
    // of the loop body.
    const QVariantMap& c = ifaces[bluez::GATT_CHARACTERISTIC];
    // The characteristic holds only the path of its service, so the service UUID is read from that
    // object; it is empty if the mirror does not hold the service. Both UUIDs are put in lower
    // case to give one spelling.
    const QString service = c.value(QStringLiteral("Service")).value<QDBusObjectPath>().path();
    out.push_back(
        {path, property(service, bluez::GATT_SERVICE, QStringLiteral("UUID")).toString().toLower(),
         c.value(QStringLiteral("UUID")).toString().toLower(),
         c.value(QStringLiteral("Flags")).toStringList()});
  }
  return out;
}

// Sets the flag that changed tests before it reports a Value, without waiting for a signal from
// BlueZ. A later signal that carries Notifying overwrites it, and an unknown path is ignored, not
// created.
void BluezMirror::setNotifying(const QString& characteristic, bool on) {
  auto it = objects_.find(characteristic);
  if (it != objects_.end() && it->second.contains(bluez::GATT_CHARACTERISTIC))
    it->second[bluez::GATT_CHARACTERISTIC].insert(QStringLiteral("Notifying"), on);
}

}  // namespace trovik::ble
