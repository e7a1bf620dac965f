/*
 * Serves a map from object path to interfaces and properties over D-Bus. Changes made through add,
 * remove and set update the map first and then send the matching signal, so a client that asks
 * after a signal sees the new state. Incoming calls enter at handleMessage, which answers the
 * Properties and ObjectManager interfaces from the same map and passes the rest to the handler.
 * Returning false means the call was not answered here.
 */
#include "tools/rig-sim/bluez_object_tree.h"

#include <QDBusMetaType>

namespace trovik::rigsim {
namespace {

const QString PROPERTIES = QStringLiteral("org.freedesktop.DBus.Properties");
const QString OBJECT_MANAGER = QStringLiteral("org.freedesktop.DBus.ObjectManager");

}  // namespace

BluezObjectTree::BluezObjectTree(QDBusConnection bus, MethodHandler handler)
    : bus_(std::move(bus)), handler_(std::move(handler)) {}

// QtDBus can only marshal custom types it has been told about. Without this, the nested maps in
// InterfacesAdded and in the GetManagedObjects reply could not be sent.
void BluezObjectTree::registerTypes() {
  qRegisterMetaType<QDBusObjectPath>();
  qDBusRegisterMetaType<InterfaceMap>();
  qDBusRegisterMetaType<ManagedObjects>();
}

// Adding a path that already exists replaces its interfaces as a whole. The signal comes from "/",
// where the ObjectManager lives, and names the object in its first argument.
void BluezObjectTree::add(const QString& path, const InterfaceMap& interfaces) {
  objects_[path] = interfaces;
  QDBusMessage s = QDBusMessage::createSignal(QStringLiteral("/"), OBJECT_MANAGER,
                                              QStringLiteral("InterfacesAdded"));
  s << QVariant::fromValue(QDBusObjectPath(path)) << QVariant::fromValue(interfaces);
  bus_.send(s);
}

void BluezObjectTree::remove(const QString& path) {
  auto it = objects_.find(path);
  if (it == objects_.end()) return;
  // Copied before the erase, which invalidates the iterator; the signal must still list the
  // interfaces that went away.
  const QStringList names = it->second.keys();
  objects_.erase(it);
  QDBusMessage s = QDBusMessage::createSignal(QStringLiteral("/"), OBJECT_MANAGER,
                                              QStringLiteral("InterfacesRemoved"));
  s << QVariant::fromValue(QDBusObjectPath(path)) << names;
  bus_.send(s);
}

// An unknown path, interface or property gives an invalid QVariant instead of an error.
QVariant BluezObjectTree::property(const QString& path, const QString& iface,
                                   const QString& name) const {
  auto it = objects_.find(path);
  if (it == objects_.end()) return {};
  return it->second.value(iface).value(name);
}

// Does nothing for an unknown object or interface, but creates a property that the interface does
// not have yet.
void BluezObjectTree::set(const QString& path, const QString& iface, const QString& name,
                          const QVariant& value, bool always) {
  auto it = objects_.find(path);
  if (it == objects_.end() || !it->second.contains(iface)) return;
  QVariantMap& props = it->second[iface];
  if (!always && props.value(name) == value) return;
  props[name] = value;
  // Unlike the ObjectManager signals, this one is sent from the object's own path, since the
  // arguments do not name the object.
  QDBusMessage s =
      QDBusMessage::createSignal(path, PROPERTIES, QStringLiteral("PropertiesChanged"));
  // The new value travels in the signal, so the list of invalidated properties stays empty.
  s << iface << QVariantMap{{name, value}} << QStringList();
  bus_.send(s);
}

void BluezObjectTree::replyError(const QDBusMessage& call, const QString& name,
                                 const QString& text) {
  bus_.send(call.createErrorReply(name, text));
}

// Parents need no entry of their own. With only /org/bluez/hci0 stored, "/" lists the child org
// and /org lists bluez, so a client can walk down to the object.
QString BluezObjectTree::introspect(const QString& path) const {
  QString xml;
  auto it = objects_.find(path);
  if (it != objects_.end())
    for (const QString& iface : it->second.keys())
      xml += QStringLiteral("<interface name=\"%1\"/>\n").arg(iface);
  // Children: the next path segment of every object below this one.
  const QString prefix = path == QLatin1String("/") ? path : path + QLatin1Char('/');
  QStringList children;
  for (const auto& [p, ifaces] : objects_) {
    // The slash at the end of the prefix keeps /a/bc from passing as a child of /a/b.
    if (!p.startsWith(prefix) || p == path) continue;
    const QString child = p.mid(prefix.size()).section(QLatin1Char('/'), 0, 0);
    if (!children.contains(child)) children << child;
  }
  for (const QString& c : children) xml += QStringLiteral("<node name=\"%1\"/>\n").arg(c);
  return xml;
}

// The ObjectManager is tested before the path lookup because "/" has to answer even when no object
// is stored there. The handler is asked only about paths in the tree.
bool BluezObjectTree::handleMessage(const QDBusMessage& m, const QDBusConnection&) {
  if (m.interface() == PROPERTIES) return handleProperties(m);
  if (m.interface() == OBJECT_MANAGER) return handleObjectManager(m);
  if (!objects_.count(m.path())) return false;
  return handler_(m);
}

// The first argument is the interface for all three calls. GetAll needs nothing more and is
// answered before the property name is read; Get and Set go on to require a name that exists, so a
// client's Set cannot create a property as set can.
bool BluezObjectTree::handleProperties(const QDBusMessage& m) {
  auto it = objects_.find(m.path());
  const QVariantList args = m.arguments();
  if (it == objects_.end() || args.isEmpty()) return false;
  const QString iface = args.at(0).toString();
  if (!it->second.contains(iface)) {
    replyError(m, QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
               QStringLiteral("No such interface '%1'").arg(iface));
    return true;
  }
  const QVariantMap& props = it->second[iface];
  if (m.member() == QLatin1String("GetAll")) {
    bus_.send(m.createReply(QVariant::fromValue(props)));
    return true;
  }
  if (args.size() < 2) return false;
  const QString name = args.at(1).toString();
  if (!props.contains(name)) {
    replyError(m, QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
               QStringLiteral("No such property '%1'").arg(name));
    return true;
  }
  if (m.member() == QLatin1String("Get")) {
    // Get has to reply with a D-Bus variant, hence the QDBusVariant wrapper; Set takes the same
    // wrapper off its third argument.
    bus_.send(m.createReply(QVariant::fromValue(QDBusVariant(props.value(name)))));
    return true;
  }
  if (m.member() == QLatin1String("Set") && args.size() >= 3) {
    set(m.path(), iface, name, args.at(2).value<QDBusVariant>().variant());
    bus_.send(m.createReply());
    return true;
  }
  return false;
}

bool BluezObjectTree::handleObjectManager(const QDBusMessage& m) {
  if (m.member() != QLatin1String("GetManagedObjects") || m.path() != QLatin1String("/"))
    return false;
  ManagedObjects all;
  for (const auto& [path, ifaces] : objects_) all.insert(QDBusObjectPath(path), ifaces);
  bus_.send(m.createReply(QVariant::fromValue(all)));
  return true;
}

}  // namespace trovik::rigsim
