/*
 * Drives BlueZ over D-Bus without blocking: operations send asynchronous method calls and answer
 * through one-shots that the replies set. Opening the adapter subscribes to BlueZ's signals and
 * loads its objects into mirror_. Later signals pass through mirror_, which turns them into
 * events; these feed the sink, settle waiting service discoveries and carry values to listeners.
 * Names, addresses and connection state are read from mirror_ and not from the bus. Scanning is
 * refused until an adapter has been opened.
 */
#include "host/ble/ble_backend_bluez.h"

#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QLoggingCategory>

namespace trovik::ble {
namespace {

Q_LOGGING_CATEGORY(lcBle, "trovik.ble")

// D-Bus's own limits sit above the bridge's, which decide when a step has taken too long.
constexpr int QUICK_CALL_MS = 15'000;
constexpr int CONNECT_CALL_MS = 120'000;

// Falls back to the D-Bus error name when the reply has no message text.
std::string errorText(const QDBusMessage& reply) {
  return (reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage()).toStdString();
}

// Both names mean that nobody owns the service's bus name, as opposed to a running service that
// refused the call.
bool noBluetoothService(const QDBusMessage& reply) {
  const QString name = reply.errorName();
  return name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
         name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
}

Bytes toBytes(const QByteArray& b) {
  return Bytes(b.begin(), b.end());
}

// Wraps an answer known without asking the bus, so early exits return the same type as real calls.
template <typename T>
OneShot<T> ready(T value) {
  OneShot<T> shot;
  shot.set(std::move(value));
  return shot;
}

}  // namespace

BleBackendBluez::BleBackendBluez(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {
  // The types must be registered before qdbus_cast can unpack the nested maps of the
  // GetManagedObjects reply.
  qRegisterMetaType<QDBusObjectPath>();
  qDBusRegisterMetaType<InterfaceMap>();
  qDBusRegisterMetaType<ManagedObjects>();
}

void BleBackendBluez::setEventSink(std::function<void(const AdapterEvent&)> sink) {
  sink_ = std::move(sink);
}

// Sends one call and hands its reply to done, be it a result, an error or a timeout (which arrives
// as an error reply). This object is the watcher's parent and the connection's context, so done,
// which may capture this, does not run after the backend is destroyed.
void BleBackendBluez::call(const QString& path, const QString& iface, const QString& method,
                           const QVariantList& args, int timeoutMs, Reply done) {
  QDBusMessage m = QDBusMessage::createMethodCall(bluez::SERVICE, path, iface, method);
  m.setArguments(args);
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(m, timeoutMs), this);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this,
                   [watcher, done = std::move(done)] {
                     // Deferred, since the watcher is still emitting the signal that runs this
                     // lambda and its reply is read next.
                     watcher->deleteLater();
                     done(watcher->reply());
                   });
}

// For calls whose reply carries no value. An error reply becomes a failure and skips onOk;
// otherwise onOk runs before the shot is set, so whoever waits already sees the state it changed.
OneShot<Result<void>> BleBackendBluez::callVoid(const QString& path, const QString& iface,
                                                const QString& method, const QVariantList& args,
                                                int timeoutMs, std::function<void()> onOk) {
  OneShot<Result<void>> shot;
  call(path, iface, method, args, timeoutMs, [shot, onOk = std::move(onOk)](const QDBusMessage& r) {
    if (r.type() == QDBusMessage::ErrorMessage) return shot.set(fail(errorText(r)));
    if (onOk) onOk();
    shot.set(Result<void>{});
  });
  return shot;
}

OneShot<Result<void>> BleBackendBluez::openAdapter() {
  if (adapter_) return ready(Result<void>{});
  OneShot<Result<void>> shot;
  adapterWaiters_.push_back(shot);
  // Only the caller that finds opening_ false goes on to send the call. With three callers before
  // the reply, one GetManagedObjects is sent and adapterOpened sets three shots.
  if (std::exchange(opening_, true)) return shot;
  // Once all three connections are made they stay, so a retry after a failed open only asks for
  // the objects again.
  if (!subscribed_) {
    // Signals first, snapshot second: a change between the two is then in the snapshot.
    const QString any;
    subscribed_ =
        bus_.connect(bluez::SERVICE, any, bluez::OBJECT_MANAGER, QStringLiteral("InterfacesAdded"),
                     this, SLOT(onSignal(QDBusMessage))) &&
        bus_.connect(bluez::SERVICE, any, bluez::OBJECT_MANAGER,
                     QStringLiteral("InterfacesRemoved"), this, SLOT(onSignal(QDBusMessage))) &&
        bus_.connect(bluez::SERVICE, any, bluez::PROPERTIES, QStringLiteral("PropertiesChanged"),
                     this, SLOT(onSignal(QDBusMessage)));
    if (!subscribed_)
      qCWarning(lcBle) << "could not subscribe to BlueZ signals:" << bus_.lastError().message();
  }
  call(QStringLiteral("/"), bluez::OBJECT_MANAGER, QStringLiteral("GetManagedObjects"), {},
       QUICK_CALL_MS, [this](const QDBusMessage& r) { adapterOpened(r); });
  return shot;
}

void BleBackendBluez::adapterOpened(const QDBusMessage& reply) {
  // Cleared whatever the outcome, so after a failure the next openAdapter sends a new call instead
  // of waiting for a reply that has already come.
  opening_ = false;
  Result<void> outcome;
  if (reply.type() == QDBusMessage::ErrorMessage) {
    // No org.bluez on the bus: the stack has no adapter to offer.
    outcome =
        noBluetoothService(reply) ? fail("No Bluetooth adapter found") : fail(errorText(reply));
  } else {
    mirror_.reset(qdbus_cast<ManagedObjects>(reply.arguments().value(0)));
    adapter_ = mirror_.firstAdapter();
    if (!adapter_) outcome = fail("No Bluetooth adapter found");
  }
  if (!outcome) qCInfo(lcBle) << "no adapter:" << QString::fromStdString(outcome.error());
  // The list is swapped out first, so a waiter that calls openAdapter again adds to a fresh list
  // and does not disturb this loop.
  for (auto& waiter : std::exchange(adapterWaiters_, {})) waiter.set(outcome);
}

void BleBackendBluez::onSignal(const QDBusMessage& signal) {
  using Kind = BluezMirror::Event::Kind;
  for (const BluezMirror::Event& e : mirror_.apply(signal)) {
    // The signal has reached mirror_ by now even without an adapter; only its events are dropped.
    if (!adapter_) continue;
    switch (e.kind) {
      case Kind::DeviceFound:
      case Kind::DeviceChanged:
        if (sink_)
          sink_({e.kind == Kind::DeviceFound ? AdapterEvent::Kind::Discovered
                                             : AdapterEvent::Kind::Updated,
                 idOf(e.path)});
        break;
      case Kind::DeviceLost:
        // The link is gone, so ServicesResolved will not come for these discoveries; failing them
        // spares their waiters the wait.
        finishDiscoveries(e.path, "Not connected");
        if (sink_) sink_({AdapterEvent::Kind::Disconnected, idOf(e.path)});
        break;
      case Kind::ServicesResolved:
        finishDiscoveries(e.path, std::nullopt);
        break;
      case Kind::Value: {
        // Looks for one interested listener before building the notification. A characteristic's
        // path lies below its device's: a listener on /org/bluez/hci0/dev_AA takes
        // /org/bluez/hci0/dev_AA/service0001/char0002. The added slash keeps a device path from
        // matching another that merely begins with the same text.
        const auto c = std::find_if(listeners_.begin(), listeners_.end(), [&](const auto& l) {
          return e.path.startsWith(l.second.device + QLatin1Char('/'));
        });
        if (c == listeners_.end()) break;
        // The characteristic holds only the object path of its service, so the service's UUID
        // takes a second lookup.
        const QVariant service =
            mirror_.property(e.path, bluez::GATT_CHARACTERISTIC, QStringLiteral("Service"));
        const Notification n{
            mirror_
                .property(service.value<QDBusObjectPath>().path(), bluez::GATT_SERVICE,
                          QStringLiteral("UUID"))
                .toString()
                .toLower()
                .toStdString(),
            mirror_.property(e.path, bluez::GATT_CHARACTERISTIC, QStringLiteral("UUID"))
                .toString()
                .toLower()
                .toStdString(),
            toBytes(e.value)};
        // A listener may drop itself or others while handling: deliver to a snapshot.
        std::vector<std::uint64_t> ids;
        for (const auto& [id, l] : listeners_)
          if (e.path.startsWith(l.device + QLatin1Char('/'))) ids.push_back(id);
        for (std::uint64_t id : ids) {
          // Looked up again for each id: if ids holds 3 and 5 and the callback of 3 drops 5,
          // nothing is called for 5.
          auto it = listeners_.find(id);
          if (it != listeners_.end()) it->second.onValue(n);
        }
        break;
      }
      // Nothing to do yet: discoveries wait for ServicesResolved, and isConnected reads the
      // property when asked.
      case Kind::DeviceConnected:
        break;
    }
  }
}

// scanning_ turns true only when the reply comes, so two calls in quick succession both send
// StartDiscovery; an InProgress answer to the second counts as success.
OneShot<Result<void>> BleBackendBluez::startScan() {
  if (!adapter_) return ready(Result<void>(fail("No Bluetooth adapter found")));
  if (scanning_) return ready(Result<void>{});
  OneShot<Result<void>> shot;
  call(*adapter_, bluez::ADAPTER, QStringLiteral("StartDiscovery"), {}, QUICK_CALL_MS,
       [this, shot](const QDBusMessage& r) {
         // "InProgress": this client already has a discovery session.
         if (r.type() == QDBusMessage::ErrorMessage &&
             r.errorName() != QLatin1String("org.bluez.Error.InProgress"))
           return shot.set(fail(errorText(r)));
         scanning_ = true;
         shot.set(Result<void>{});
       });
  return shot;
}

OneShot<Result<void>> BleBackendBluez::stopScan() {
  if (!adapter_ || !scanning_) return ready(Result<void>{});
  // Cleared without waiting for the reply, so another stopScan succeeds at once and a startScan
  // sends StartDiscovery again.
  scanning_ = false;
  return callVoid(*adapter_, bluez::ADAPTER, QStringLiteral("StopDiscovery"), {}, QUICK_CALL_MS);
}

// Upper-cased here, so ids from events and from knownDevices have the same form.
std::string BleBackendBluez::idOf(const QString& device) const {
  return mirror_.property(device, bluez::DEVICE, QStringLiteral("Address"))
      .toString()
      .toUpper()
      .toStdString();
}

std::optional<QString> BleBackendBluez::pathOf(const std::string& id) const {
  return mirror_.deviceByAddress(QString::fromStdString(id));
}

std::vector<std::string> BleBackendBluez::knownDevices() const {
  std::vector<std::string> ids;
  if (!adapter_) return ids;
  for (const QString& device : mirror_.devicesOf(*adapter_)) ids.push_back(idOf(device));
  return ids;
}

std::optional<Advertisement> BleBackendBluez::advertisement(const std::string& id) const {
  auto path = pathOf(id);
  if (!path) return std::nullopt;
  Advertisement ad;
  const QVariant name = mirror_.property(*path, bluez::DEVICE, QStringLiteral("Name"));
  if (name.isValid()) ad.name = name.toString().toStdString();
  const QVariant rssi = mirror_.property(*path, bluez::DEVICE, QStringLiteral("RSSI"));
  // A missing property would convert to 0, which reads as a real signal strength, so the field
  // stays unset instead.
  if (rssi.isValid()) ad.rssi = rssi.toInt();
  for (const QString& u :
       mirror_.property(*path, bluez::DEVICE, QStringLiteral("UUIDs")).toStringList())
    ad.uuids.push_back(u.toLower().toStdString());
  return ad;
}

// An unknown device counts as not connected, and so does an invalid property, which converts to
// false.
bool BleBackendBluez::isConnected(const std::string& id) const {
  auto path = pathOf(id);
  return path && mirror_.property(*path, bluez::DEVICE, QStringLiteral("Connected")).toBool();
}

// Success means the link is up, not that its characteristics can be listed; discoverServices waits
// for those.
OneShot<Result<void>> BleBackendBluez::connect(const std::string& id) {
  auto path = pathOf(id);
  if (!path) return ready(Result<void>(fail("Device " + id + " not found")));
  return callVoid(*path, bluez::DEVICE, QStringLiteral("Connect"), {}, CONNECT_CALL_MS);
}

// Copies mirror_'s records into standard types. The D-Bus object path becomes the handle, which
// write, read, subscribe and unsubscribe turn back into the object to call.
std::vector<GattCharacteristic> BleBackendBluez::characteristicsOf(const QString& device) const {
  std::vector<GattCharacteristic> out;
  for (const auto& c : mirror_.characteristicsOf(device)) {
    std::vector<std::string> flags;
    for (const QString& f : c.flags) flags.push_back(f.toStdString());
    out.push_back({c.serviceUuid.toStdString(), c.uuid.toStdString(), flags, c.path.toStdString()});
  }
  return out;
}

OneShot<Result<std::vector<GattCharacteristic>>> BleBackendBluez::discoverServices(
    const std::string& id) {
  using Found = Result<std::vector<GattCharacteristic>>;
  auto path = pathOf(id);
  if (!path) return ready(Found(fail("Device " + id + " not found")));
  // The Connect reply comes before the GATT objects: they are complete at ServicesResolved.
  if (mirror_.property(*path, bluez::DEVICE, QStringLiteral("Connected")).toBool() &&
      mirror_.property(*path, bluez::DEVICE, QStringLiteral("ServicesResolved")).toBool())
    return ready(Found(characteristicsOf(*path)));
  OneShot<Found> shot;
  // Stays here until onSignal reports this device's services as resolved or the device as lost. No
  // time limit is set at this level.
  discoveries_.emplace(*path, shot);
  return shot;
}

// Settles the discoveries waiting for device: as failures when error is given, otherwise with the
// characteristics mirror_ holds now.
void BleBackendBluez::finishDiscoveries(const QString& device,
                                        const std::optional<std::string>& error) {
  auto [first, last] = discoveries_.equal_range(device);
  std::vector<OneShot<Result<std::vector<GattCharacteristic>>>> waiting;
  for (auto it = first; it != last; ++it) waiting.push_back(it->second);
  // Erased before any shot is set, so a waiter that starts another discovery neither invalidates
  // these iterators nor has its new entry removed with the old ones.
  discoveries_.erase(first, last);
  for (auto& shot : waiting) {
    Result<std::vector<GattCharacteristic>> found =
        error ? Result<std::vector<GattCharacteristic>>(fail(*error))
              : Result<std::vector<GattCharacteristic>>(characteristicsOf(device));
    shot.set(std::move(found));
  }
}

// Registers a local listener and sends nothing to BlueZ; subscribe() asks for the values.
// Listeners are keyed by token and not by device, so several can share a device and dropping one
// leaves the others.
Result<Subscription> BleBackendBluez::openNotifications(
    const std::string& id, std::function<void(const Notification&)> onValue) {
  auto path = pathOf(id);
  if (!path) return fail("Device " + id + " not found");
  const std::uint64_t token = nextListener_++;
  listeners_[token] = Listener{*path, std::move(onValue)};
  // The callback uses this object, so the Subscription must not outlive the backend.
  return Subscription([this, token] { listeners_.erase(token); });
}

OneShot<Result<void>> BleBackendBluez::disconnect(const std::string& id) {
  auto path = pathOf(id);
  // A device that mirror_ does not know has no link to end, so this succeeds where connect would
  // fail.
  if (!path) return ready(Result<void>{});
  return callVoid(*path, bluez::DEVICE, QStringLiteral("Disconnect"), {}, QUICK_CALL_MS);
}

OneShot<Result<void>> BleBackendBluez::write(const std::string&, const GattCharacteristic& c,
                                             const Bytes& value, bool withResponse) {
  // Qt marshals a QByteArray as a D-Bus byte array, the type WriteValue takes.
  const QByteArray bytes(reinterpret_cast<const char*>(value.data()),
                         static_cast<qsizetype>(value.size()));
  // A "request" is acknowledged by the peripheral; a "command" is not, so its success does not
  // show that the value arrived.
  const QVariantMap options{{QStringLiteral("type"),
                             withResponse ? QStringLiteral("request") : QStringLiteral("command")}};
  return callVoid(QString::fromStdString(c.handle), bluez::GATT_CHARACTERISTIC,
                  QStringLiteral("WriteValue"), {bytes, options}, QUICK_CALL_MS);
}

OneShot<Result<Bytes>> BleBackendBluez::read(const std::string&, const GattCharacteristic& c) {
  OneShot<Result<Bytes>> shot;
  // ReadValue takes an options map, so an empty one is passed. An empty value is a success, not an
  // error.
  call(QString::fromStdString(c.handle), bluez::GATT_CHARACTERISTIC, QStringLiteral("ReadValue"),
       {QVariantMap()}, QUICK_CALL_MS, [shot](const QDBusMessage& r) {
         Result<Bytes> value = r.type() == QDBusMessage::ErrorMessage
                                   ? Result<Bytes>(fail(errorText(r)))
                                   : Result<Bytes>(toBytes(r.arguments().value(0).toByteArray()));
         shot.set(std::move(value));
       });
  return shot;
}

// The mark in mirror_ is set only when BlueZ accepts StartNotify; a refusal leaves it as it was.
// Call openNotifications first, or early values find no listener.
OneShot<Result<void>> BleBackendBluez::subscribe(const std::string&, const GattCharacteristic& c) {
  const QString path = QString::fromStdString(c.handle);
  return callVoid(path, bluez::GATT_CHARACTERISTIC, QStringLiteral("StartNotify"), {},
                  QUICK_CALL_MS, [this, path] { mirror_.setNotifying(path, true); });
}

// Leaves the listeners alone: they go when their Subscription is dropped.
OneShot<Result<void>> BleBackendBluez::unsubscribe(const std::string&,
                                                   const GattCharacteristic& c) {
  const QString path = QString::fromStdString(c.handle);
  return callVoid(path, bluez::GATT_CHARACTERISTIC, QStringLiteral("StopNotify"), {}, QUICK_CALL_MS,
                  [this, path] { mirror_.setNotifying(path, false); });
}

}  // namespace trovik::ble
