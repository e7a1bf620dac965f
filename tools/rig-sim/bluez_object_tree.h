#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QMap>
#include <QVariantMap>
#include <functional>
#include <map>

namespace trovik::rigsim {

using InterfaceMap = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, InterfaceMap>;

// A tree of D-Bus objects with properties, served the way BlueZ serves its objects: the
// ObjectManager at "/" (GetManagedObjects, InterfacesAdded, InterfacesRemoved) and the
// Properties interface on every object (Get, GetAll, Set, PropertiesChanged). Calls to any
// other interface go to the method handler, which answers them now or later.
class BluezObjectTree final : public QDBusVirtualObject {
 public:
  // Returns false when the call is not for it (the caller then gets UnknownMethod).
  using MethodHandler = std::function<bool(const QDBusMessage&)>;

  BluezObjectTree(QDBusConnection bus, MethodHandler handler);

  // Registers the D-Bus types it sends; call once before the first message.
  static void registerTypes();

  void add(const QString& path, const InterfaceMap& interfaces);
  void remove(const QString& path);
  bool has(const QString& path) const { return objects_.count(path) != 0; }
  QVariant property(const QString& path, const QString& iface, const QString& name) const;
  // Stores the value and announces it. `always`: announce even when the value is unchanged
  // (BlueZ announces every notification's value).
  void set(const QString& path, const QString& iface, const QString& name, const QVariant& value,
           bool always = false);

  QDBusConnection& bus() { return bus_; }
  void replyError(const QDBusMessage& call, const QString& name, const QString& text);

  QString introspect(const QString& path) const override;
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

 private:
  bool handleProperties(const QDBusMessage& m);
  bool handleObjectManager(const QDBusMessage& m);

  QDBusConnection bus_;
  MethodHandler handler_;
  std::map<QString, InterfaceMap> objects_;
};

}  // namespace trovik::rigsim

Q_DECLARE_METATYPE(trovik::rigsim::InterfaceMap)
Q_DECLARE_METATYPE(trovik::rigsim::ManagedObjects)
