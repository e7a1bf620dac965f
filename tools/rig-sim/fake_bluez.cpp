/*
 * Answers org.bluez calls by changing a shared object tree and a state record kept for each rig.
 * Method calls enter through handleCall, which routes them by interface and path, while timers
 * drive what happens without a call: appearing, resolving services, status reports and numbered
 * streams. Control lines change the same records, so both routes meet in connectDevice, closeLink
 * and notify. The order of property changes and replies matters throughout, because a client acts
 * on each as it arrives. start must succeed before the ticker runs or a client can find the
 * service.
 */
#include "tools/rig-sim/fake_bluez.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <cstdio>
#include <ctime>

#include "rig/gatt_layout.h"
#include "tools/rig-sim/hex.h"

namespace trovik::rigsim {
namespace {

const QString ADAPTER_PATH = QStringLiteral("/org/bluez/hci0");
const QString ADAPTER = QStringLiteral("org.bluez.Adapter1");
const QString DEVICE = QStringLiteral("org.bluez.Device1");
const QString SERVICE = QStringLiteral("org.bluez.GattService1");
const QString CHARACTERISTIC = QStringLiteral("org.bluez.GattCharacteristic1");
const QString DESCRIPTOR = QStringLiteral("org.bluez.GattDescriptor1");
const QString ERROR_FAILED = QStringLiteral("org.bluez.Error.Failed");
const QString ERROR_NOT_PERMITTED = QStringLiteral("org.bluez.Error.NotPermitted");
const QString ERROR_NOT_SUPPORTED = QStringLiteral("org.bluez.Error.NotSupported");
const QString ERROR_IN_PROGRESS = QStringLiteral("org.bluez.Error.InProgress");
const QString ERROR_INVALID_ARGUMENTS = QStringLiteral("org.bluez.Error.InvalidArguments");

// Both the ticker interval and the step handed to each model, so simulated time keeps pace with
// real time.
constexpr int TICK_MS = 500;
// Gap between the Connect reply and the GATT objects; a client has to wait for ServicesResolved on
// a first link.
constexpr int SERVICES_RESOLVE_MS = 20;
// How long a Connect to a rig that is off stays unanswered. It counts from the first held call, as
// later ones do not restart the timer.
constexpr int CONNECT_GIVE_UP_MS = 5000;

// The Client Characteristic Configuration descriptor under the notify characteristic.
const QString CCCD_UUID = QStringLiteral("00002902-0000-1000-8000-00805f9b34fb");

QString text(const std::string& uuid) {
  return QString::fromStdString(uuid);
}

// Gives the Flags property and also decides in writeValue which writes are taken, so what a client
// is shown and what works agree.
QStringList writeFlags(WriteFlags flags) {
  switch (flags) {
    case WriteFlags::WithResponseOnly:
      return {QStringLiteral("write")};
    case WriteFlags::WithoutResponseOnly:
      return {QStringLiteral("write-without-response")};
    case WriteFlags::Both:
      break;
  }
  return {QStringLiteral("write-without-response"), QStringLiteral("write")};
}

QVariant path(const QString& p) {
  return QVariant::fromValue(QDBusObjectPath(p));
}
QByteArray toQt(const rig::Bytes& b) {
  return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}
rig::Bytes fromQt(const QByteArray& b) {
  return rig::Bytes(b.begin(), b.end());
}

// QtDBus hands over a nested a{sv} argument as an unread QDBusArgument, which toMap would turn
// into an empty map, so that case is unpacked first.
QVariantMap optionsOf(const QVariant& v) {
  if (v.canConvert<QDBusArgument>()) return qdbus_cast<QVariantMap>(v.value<QDBusArgument>());
  return v.toMap();
}

// Writes one line for a script to read. The flush is needed because stdout into a pipe is
// block-buffered and the line could otherwise sit there unseen.
void printLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Diagnostics go to stderr so that they never mix with the lines a script parses on stdout.
void logLine(const std::string& line) {
  std::fprintf(stderr, "rig-sim: %s\n", line.c_str());
}

// Reads the system-wide monotonic clock, so another process on the same machine can subtract a
// stream time stamp from its own reading to get the delay.
std::uint64_t monotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000'000ULL +
         static_cast<std::uint64_t>(ts.tv_nsec);
}

}  // namespace

// State of one simulated rig. Timer callbacks keep raw pointers to it, so it is held by unique_ptr
// and its address stays fixed while the rigs_ vector grows.
struct FakeBluez::Rig {
  explicit Rig(const RigConfig& c) : config(c), model(c), layout(rig::gattLayout(c.model)) {}
  RigConfig config;
  RigModel model;
  rig::GattLayout layout;  // the UUIDs this model shows on the air and in its GATT table
  // Object paths, built once in the constructor; calls are matched against them by exact
  // comparison.
  QString dev, firmware, write, notify;
  // The device object is in the tree. Going off or losing the link leaves it set; RemoveDevice
  // clears it.
  bool present = false;
  // The GATT objects are in the tree. They outlive the link, so a second connection does not add
  // them again.
  bool gattAdded = false;
  bool connected = false;
  // True only while connected: it is set on a live link and closeLink clears it, so a client must
  // subscribe again after reconnecting.
  bool notifying = false;
  // Holds back the periodic status from tick only; answers to writes, raw reports and streams
  // still go out.
  bool muted = false;
  bool failWrites = false;
  int rssiStep = 0;
  QTimer appearTimer;
  // Connect calls held while the rig is off. Whoever answers them takes the whole list with
  // std::exchange, so no call gets two replies.
  QList<QDBusMessage> pendingConnects;
  QTimer connectGiveUp;
  QTimer streamTimer;
  int streamTotal = 0, streamSent = 0, streamRate = 0;
  std::uint64_t streamStartNs = 0;
};

FakeBluez::FakeBluez(const QDBusConnection& bus, const std::vector<RigConfig>& rigs,
                     bool withAdapter, QObject* parent)
    : QObject(parent),
      bus_(bus),
      watcher_(QString(), bus, QDBusServiceWatcher::WatchForUnregistration),
      withAdapter_(withAdapter) {
  BluezObjectTree::registerTypes();
  // The tree passes calls to handleCall, whose result tells it whether the call was dealt with
  // here.
  tree_ = std::make_unique<BluezObjectTree>(
      bus_, [this](const QDBusMessage& m) { return handleCall(m); });
  for (const RigConfig& c : rigs) {
    auto rig = std::make_unique<Rig>(c);
    rig->dev = devicePath(*rig);
    rig->firmware = rig->dev + QStringLiteral("/service0008/char0009");
    rig->write = rig->dev + QStringLiteral("/service000c/char000d");
    rig->notify = rig->dev + QStringLiteral("/service000c/char000f");
    // Moving the unique_ptr into rigs_ below does not move the Rig itself, so this pointer stays
    // good for the callbacks.
    Rig* r = rig.get();
    r->appearTimer.setSingleShot(true);
    connect(&r->appearTimer, &QTimer::timeout, this, [this, r] { appear(*r); });
    r->connectGiveUp.setSingleShot(true);
    connect(&r->connectGiveUp, &QTimer::timeout, this, [this, r] {
      for (const QDBusMessage& m : std::exchange(r->pendingConnects, {}))
        tree_->replyError(m, ERROR_FAILED, QStringLiteral("le-connection-abort-by-local"));
    });
    // The stream timer runs at 1 ms, so it asks for millisecond accuracy; streamTick makes up for
    // ticks that still come late.
    r->streamTimer.setTimerType(Qt::PreciseTimer);
    connect(&r->streamTimer, &QTimer::timeout, this, [this, r] { streamTick(*r); });
    rigs_.push_back(std::move(rig));
  }
  // A client that leaves the bus without StopDiscovery is treated as if it had called it, or
  // discovery would stay on for good.
  connect(&watcher_, &QDBusServiceWatcher::serviceUnregistered, this,
          [this](const QString& name) { stopDiscoveryFor(name); });
  ticker_.setInterval(TICK_MS);
  connect(&ticker_, &QTimer::timeout, this, [this] { tick(); });
}

// The body runs before the members are destroyed, so the tree leaves the bus while tree_ still
// exists.
FakeBluez::~FakeBluez() {
  bus_.unregisterObject(QStringLiteral("/"));
}

// D-Bus paths allow no colons, so AA:BB:CC:DD:EE:FF becomes /org/bluez/hci0/dev_AA_BB_CC_DD_EE_FF.
QString FakeBluez::devicePath(const Rig& rig) const {
  QString address = QString::fromStdString(rig.config.address);
  return ADAPTER_PATH + QStringLiteral("/dev_") +
         address.replace(QLatin1Char(':'), QLatin1Char('_'));
}

// Fills the tree, puts it on the bus, then claims the name. On failure it sets the error, returns
// false and leaves the ticker stopped.
bool FakeBluez::start(QString* error) {
  tree_->add(QStringLiteral("/org/bluez"), {{QStringLiteral("org.bluez.AgentManager1"), {}},
                                            {QStringLiteral("org.bluez.ProfileManager1"), {}}});
  if (withAdapter_)
    tree_->add(ADAPTER_PATH,
               {{ADAPTER,
                 {{QStringLiteral("Address"), QStringLiteral("00:1A:7D:DA:71:13")},
                  {QStringLiteral("AddressType"), QStringLiteral("public")},
                  {QStringLiteral("Name"), QStringLiteral("rig-sim")},
                  {QStringLiteral("Alias"), QStringLiteral("rig-sim")},
                  {QStringLiteral("Class"), QVariant::fromValue<quint32>(0)},
                  {QStringLiteral("Powered"), true},
                  {QStringLiteral("Discoverable"), false},
                  {QStringLiteral("DiscoverableTimeout"), QVariant::fromValue<quint32>(180)},
                  {QStringLiteral("Pairable"), true},
                  {QStringLiteral("PairableTimeout"), QVariant::fromValue<quint32>(0)},
                  {QStringLiteral("Discovering"), false},
                  {QStringLiteral("UUIDs"), QStringList()},
                  {QStringLiteral("Modalias"), QStringLiteral("usb:v1D6Bp0246d0542")},
                  {QStringLiteral("Roles"),
                   QStringList{QStringLiteral("central"), QStringLiteral("peripheral")}}}},
                {QStringLiteral("org.bluez.GattManager1"), {}},
                {QStringLiteral("org.bluez.LEAdvertisingManager1"),
                 {{QStringLiteral("ActiveInstances"), QVariant::fromValue<uchar>(0)},
                  {QStringLiteral("SupportedInstances"), QVariant::fromValue<uchar>(5)},
                  {QStringLiteral("SupportedIncludes"), QStringList()}}}});
  // SubPath sends calls for every path below the root to the one tree, so objects can come and go
  // without being registered singly.
  if (!bus_.registerVirtualObject(QStringLiteral("/"), tree_.get(), QDBusConnection::SubPath)) {
    *error = QStringLiteral("could not register the object tree: ") + bus_.lastError().message();
    return false;
  }
  // Claimed after the tree is registered: a client that sees org.bluez appear may call at once and
  // must find the objects.
  if (!bus_.registerService(QStringLiteral("org.bluez"))) {
    *error = QStringLiteral("could not own org.bluez: ") + bus_.lastError().message();
    return false;
  }
  ticker_.start();
  return true;
}

// Finds the rig that owns a device path or anything below it. The added slash stops a longer
// sibling name with the same beginning from matching.
FakeBluez::Rig* FakeBluez::rigAt(const QString& p) {
  for (auto& r : rigs_)
    if (p == r->dev || p.startsWith(r->dev + QLatin1Char('/'))) return r.get();
  return nullptr;
}

// Compares exactly, letter case included; control lines carry the address in upper case.
FakeBluez::Rig* FakeBluez::rigByAddress(const std::string& address) {
  for (auto& r : rigs_)
    if (r->config.address == address) return r.get();
  return nullptr;
}

// True means the call is answered here, perhaps later as with a held Connect; false means nothing
// was sent. Adapter and device calls need the exact path, while characteristic calls are matched
// by interface and their path is checked further down.
bool FakeBluez::handleCall(const QDBusMessage& m) {
  if (m.interface() == ADAPTER && m.path() == ADAPTER_PATH) {
    adapterCall(m);
    return true;
  }
  Rig* rig = rigAt(m.path());
  if (!rig) return false;
  if (m.interface() == DEVICE && m.path() == rig->dev) {
    deviceCall(*rig, m);
    return true;
  }
  if (m.interface() == CHARACTERISTIC) {
    characteristicCall(*rig, m);
    return true;
  }
  return false;
}

// ---- adapter ----

void FakeBluez::adapterCall(const QDBusMessage& m) {
  const QString& member = m.member();
  if (member == QLatin1String("StartDiscovery")) return startDiscovery(m);
  if (member == QLatin1String("StopDiscovery")) return stopDiscovery(m);
  if (member == QLatin1String("SetDiscoveryFilter")) {
    bus_.send(m.createReply());  // every client re-checks what it is shown
    return;
  }
  if (member == QLatin1String("GetDiscoveryFilters")) {
    bus_.send(
        m.createReply(QStringList{QStringLiteral("UUIDs"), QStringLiteral("RSSI"),
                                  QStringLiteral("Transport"), QStringLiteral("DuplicateData")}));
    return;
  }
  if (member == QLatin1String("RemoveDevice") && !m.arguments().isEmpty()) {
    // The path may name something below the device; rigAt still leads to the rig. One that has not
    // appeared yet is refused like an unknown path.
    Rig* rig = rigAt(m.arguments().at(0).value<QDBusObjectPath>().path());
    if (!rig || !rig->present) {
      tree_->replyError(m, ERROR_INVALID_ARGUMENTS,
                        QStringLiteral("Invalid arguments in method call"));
      return;
    }
    // Closing the link sets properties on the device and notify objects, so it has to come before
    // they are removed.
    if (rig->connected) closeLink(*rig);
    // Removal goes from the descriptor up to the device, so no object is left in the tree without
    // its parent.
    tree_->remove(rig->notify + QStringLiteral("/desc0011"));
    for (const QString& p : {rig->firmware, rig->write, rig->notify}) tree_->remove(p);
    tree_->remove(rig->dev + QStringLiteral("/service0008"));
    tree_->remove(rig->dev + QStringLiteral("/service000c"));
    tree_->remove(rig->dev);
    // Clearing both flags lets appear add the device again and the next link rebuild its GATT
    // objects.
    rig->present = rig->gattAdded = false;
    bus_.send(m.createReply());
    // If discovery is still running, the removed rig shows up again after its configured delay.
    scheduleAppearances();
    return;
  }
  tree_->replyError(m, ERROR_NOT_SUPPORTED, QStringLiteral("Operation is not supported"));
}

// Sessions are counted per client by its bus name: a second start from one client is an error,
// while another client simply joins.
void FakeBluez::startDiscovery(const QDBusMessage& m) {
  if (discoverers_.contains(m.service())) {
    tree_->replyError(m, ERROR_IN_PROGRESS, QStringLiteral("Operation already in progress"));
    return;
  }
  discoverers_.insert(m.service());
  watcher_.addWatchedService(m.service());
  bus_.send(m.createReply());
  tree_->set(ADAPTER_PATH, ADAPTER, QStringLiteral("Discovering"), true);
  scheduleAppearances();
}

void FakeBluez::stopDiscovery(const QDBusMessage& m) {
  if (!discoverers_.contains(m.service())) {
    tree_->replyError(m, ERROR_FAILED, QStringLiteral("No discovery started"));
    return;
  }
  bus_.send(m.createReply());
  stopDiscoveryFor(m.service());
}

// Shared by StopDiscovery and clients that vanish. With two clients discovering, the first to
// leave changes nothing visible; the second stops the appearance timers and turns Discovering off.
// Rigs already shown stay in the tree.
void FakeBluez::stopDiscoveryFor(const QString& client) {
  watcher_.removeWatchedService(client);
  if (!discoverers_.remove(client) || !discoverers_.isEmpty()) return;
  for (auto& r : rigs_) r->appearTimer.stop();
  tree_->set(ADAPTER_PATH, ADAPTER, QStringLiteral("Discovering"), false);
}

// Called whenever a rig might become visible: discovery starts, a device is removed or a rig is
// turned on. Timers already running are left alone, so a second client does not prolong the wait.
void FakeBluez::scheduleAppearances() {
  if (discoverers_.isEmpty()) return;
  for (auto& r : rigs_)
    if (r->config.on && !r->present && !r->appearTimer.isActive())
      r->appearTimer.start(r->config.appearMs);
}

void FakeBluez::appear(Rig& rig) {
  // Checked again when the timer fires, so a rig is added once and only while it is on and
  // somebody is discovering.
  if (rig.present || !rig.config.on || discoverers_.isEmpty()) return;
  // Taken from the model rather than the configuration, because a written frame can change the
  // name.
  const QString name = QString::fromStdString(rig.model.name());
  tree_->add(rig.dev, {{DEVICE,
                        {{QStringLiteral("Address"), QString::fromStdString(rig.config.address)},
                         {QStringLiteral("AddressType"), QStringLiteral("public")},
                         {QStringLiteral("Name"), name},
                         {QStringLiteral("Alias"), name},
                         {QStringLiteral("Paired"), false},
                         {QStringLiteral("Bonded"), false},
                         {QStringLiteral("Trusted"), false},
                         {QStringLiteral("Blocked"), false},
                         {QStringLiteral("LegacyPairing"), false},
                         {QStringLiteral("Connected"), false},
                         {QStringLiteral("ServicesResolved"), false},
                         {QStringLiteral("UUIDs"), QStringList{text(rig.layout.advertisedService)}},
                         {QStringLiteral("Adapter"), path(ADAPTER_PATH)},
                         {QStringLiteral("RSSI"),
                          QVariant::fromValue<qint16>(static_cast<qint16>(rig.config.rssi))}}}});
  rig.present = true;
}

// ---- device ----

void FakeBluez::deviceCall(Rig& rig, const QDBusMessage& m) {
  if (m.member() == QLatin1String("Connect")) return connectDevice(rig, m);
  if (m.member() == QLatin1String("Disconnect")) {
    // Disconnect also cancels a pending Connect; its reply comes when the link is gone.
    for (const QDBusMessage& c : std::exchange(rig.pendingConnects, {}))
      tree_->replyError(c, ERROR_FAILED, QStringLiteral("br-connection-canceled"));
    // A timer left running would cut short the wait of a later Connect, which does not restart an
    // active one.
    rig.connectGiveUp.stop();
    if (rig.connected) {
      tree_->set(rig.dev, DEVICE, QStringLiteral("ServicesResolved"), false);
      bus_.send(m.createReply());
      closeLink(rig);
    } else {
      bus_.send(m.createReply());
    }
    return;
  }
  tree_->replyError(m, ERROR_NOT_SUPPORTED, QStringLiteral("Operation is not supported"));
}

// An existing link succeeds at once, a rig that is off holds the call, and otherwise the link
// comes up. The On control line passes held calls through here again: the first makes the link and
// the rest find it there.
void FakeBluez::connectDevice(Rig& rig, const QDBusMessage& m) {
  if (rig.connected) {
    bus_.send(m.createReply());
    return;
  }
  if (!rig.config.on) {
    // Nobody answers: the controller keeps trying until it gives up.
    rig.pendingConnects << m;
    if (!rig.connectGiveUp.isActive()) rig.connectGiveUp.start(CONNECT_GIVE_UP_MS);
    return;
  }
  rig.connected = true;
  tree_->set(rig.dev, DEVICE, QStringLiteral("Connected"), true);
  bus_.send(m.createReply());
  Rig* r = &rig;
  // The reply is sent before this fires. Using this as context drops the callback if the object is
  // destroyed first.
  QTimer::singleShot(SERVICES_RESOLVE_MS, this, [this, r] { resolveServices(*r); });
}

void FakeBluez::resolveServices(Rig& rig) {
  // The link may have been dropped during the delay, and then nothing must be announced as
  // resolved.
  if (!rig.connected) return;
  // Only the first link after an appearance builds the objects; later links go straight to
  // ServicesResolved.
  if (!rig.gattAdded) {
    const QString info = rig.dev + QStringLiteral("/service0008");
    const QString frame = rig.dev + QStringLiteral("/service000c");
    tree_->add(info,
               {{SERVICE,
                 {{QStringLiteral("UUID"), text(rig::DEVICE_INFORMATION_SERVICE)},
                  {QStringLiteral("Primary"), true},
                  {QStringLiteral("Device"), path(rig.dev)},
                  {QStringLiteral("Includes"), QVariant::fromValue(QList<QDBusObjectPath>())}}}});
    tree_->add(rig.firmware,
               {{CHARACTERISTIC,
                 {{QStringLiteral("UUID"), text(rig::SOFTWARE_REVISION_CHARACTERISTIC)},
                  {QStringLiteral("Service"), path(info)},
                  {QStringLiteral("Value"), QByteArray()},
                  {QStringLiteral("Flags"), QStringList{QStringLiteral("read")}}}}});
    tree_->add(frame,
               {{SERVICE,
                 {{QStringLiteral("UUID"), text(rig.layout.frameService)},
                  {QStringLiteral("Primary"), true},
                  {QStringLiteral("Device"), path(rig.dev)},
                  {QStringLiteral("Includes"), QVariant::fromValue(QList<QDBusObjectPath>())}}}});
    // The flags follow the rig's write setting, so a client can pick the kind of write that
    // writeValue will take.
    tree_->add(rig.write, {{CHARACTERISTIC,
                            {{QStringLiteral("UUID"), text(rig.layout.writeCharacteristic)},
                             {QStringLiteral("Service"), path(frame)},
                             {QStringLiteral("Value"), QByteArray()},
                             {QStringLiteral("Flags"), writeFlags(rig.config.writeFlags)}}}});
    tree_->add(rig.notify, {{CHARACTERISTIC,
                             {{QStringLiteral("UUID"), text(rig.layout.notifyCharacteristic)},
                              {QStringLiteral("Service"), path(frame)},
                              {QStringLiteral("Value"), QByteArray()},
                              {QStringLiteral("Notifying"), false},
                              {QStringLiteral("Flags"), QStringList{QStringLiteral("notify")}}}}});
    tree_->add(rig.notify + QStringLiteral("/desc0011"),
               {{DESCRIPTOR,
                 {{QStringLiteral("UUID"), CCCD_UUID},
                  {QStringLiteral("Characteristic"), path(rig.notify)},
                  {QStringLiteral("Value"), QByteArray()}}}});
    rig.gattAdded = true;
  }
  // Set last, since a client takes it as the sign that every GATT object can be looked up.
  tree_->set(rig.dev, DEVICE, QStringLiteral("ServicesResolved"), true);
}

// The one place where a link ends. It does nothing without a link, so Off can call it unchecked.
// The device and GATT objects stay, while the subscription and any stream end and do not resume on
// reconnect.
void FakeBluez::closeLink(Rig& rig) {
  if (!rig.connected) return;
  rig.connected = false;
  rig.streamTimer.stop();
  tree_->set(rig.dev, DEVICE, QStringLiteral("ServicesResolved"), false);
  tree_->set(rig.dev, DEVICE, QStringLiteral("Connected"), false);
  // Clears the flag in any case, but announces the change only if there was a subscription.
  if (std::exchange(rig.notifying, false))
    tree_->set(rig.notify, CHARACTERISTIC, QStringLiteral("Notifying"), false);
  rig.model.linkClosed();
  printLine("link " + rig.config.address + " closed");
}

// ---- characteristics ----

void FakeBluez::characteristicCall(Rig& rig, const QDBusMessage& m) {
  const QString& member = m.member();
  const QString& p = m.path();
  if (member == QLatin1String("ReadValue")) return readValue(rig, m);
  if (member == QLatin1String("WriteValue")) return writeValue(rig, m);
  if (member == QLatin1String("StartNotify") || member == QLatin1String("StopNotify")) {
    if (p != rig.notify) {
      tree_->replyError(m, ERROR_NOT_SUPPORTED, QStringLiteral("Operation is not supported"));
      return;
    }
    const bool start = member == QLatin1String("StartNotify");
    // Losing the link ends the session too, so StopNotify after a drop fails here as well.
    if (!start && !rig.notifying) {
      tree_->replyError(m, ERROR_FAILED, QStringLiteral("No notify session started"));
      return;
    }
    // Like BlueZ, a subscription asked for while the link is down only answers success.
    if (rig.connected && rig.notifying != start) {
      // Reached only on a real change; a repeated StartNotify skips this and still gets a success
      // reply.
      rig.notifying = start;
      tree_->set(rig.notify, CHARACTERISTIC, QStringLiteral("Notifying"), start);
    }
    bus_.send(m.createReply());
    return;
  }
  tree_->replyError(m, ERROR_NOT_SUPPORTED, QStringLiteral("Operation is not supported"));
}

void FakeBluez::readValue(Rig& rig, const QDBusMessage& m) {
  // The link is checked before the path, so after a drop even a characteristic that cannot be read
  // answers "Not connected".
  if (!rig.connected) {
    tree_->replyError(m, ERROR_FAILED, QStringLiteral("Not connected"));
    return;
  }
  if (m.path() != rig.firmware) {
    tree_->replyError(m, ERROR_NOT_PERMITTED, QStringLiteral("Read not permitted"));
    return;
  }
  const QByteArray value = QByteArray::fromStdString(rig.config.firmware);
  // BlueZ caches what it read and announces the new Value.
  tree_->set(rig.firmware, CHARACTERISTIC, QStringLiteral("Value"), value, true);
  bus_.send(m.createReply(value));
}

// The checks run in a fixed order: link, path and arguments, unsupported request, forced failure.
// A frame that passes them is answered, printed and given to the model, whose reports go out as
// notifications.
void FakeBluez::writeValue(Rig& rig, const QDBusMessage& m) {
  const QVariantList args = m.arguments();
  if (!rig.connected) {
    tree_->replyError(m, ERROR_FAILED, QStringLiteral("Not connected"));
    return;
  }
  if (m.path() != rig.write || args.size() < 2) {
    tree_->replyError(m, ERROR_NOT_PERMITTED, QStringLiteral("Write not permitted"));
    return;
  }
  const rig::Bytes frame = fromQt(args.at(0).toByteArray());
  const QStringList flags = writeFlags(rig.config.writeFlags);
  // A client may leave the type out. It then counts as a request if the rig takes "write",
  // otherwise as a command: Both gives "request", WithoutResponseOnly gives "command".
  QString type = optionsOf(args.at(1)).value(QStringLiteral("type")).toString();
  if (type.isEmpty())
    type = flags.contains(QLatin1String("write")) ? QStringLiteral("request")
                                                  : QStringLiteral("command");
  const std::string address = rig.config.address;
  if (type == QLatin1String("request") && !flags.contains(QLatin1String("write"))) {
    // The rig answers a write request it does not support with an ATT error.
    logLine("refused a write request on " + address + ": " + toHex(frame));
    tree_->replyError(m, ERROR_NOT_PERMITTED, QStringLiteral("Write not permitted"));
    return;
  }
  // Forced failure hits requests and commands alike, before the frame is printed or reaches the
  // model, so the rig's state stays as it was.
  if (rig.failWrites) {
    tree_->replyError(m, ERROR_FAILED, QStringLiteral("Operation failed with ATT error: 0x0e"));
    return;
  }
  // Sent before the model sees the frame, so the client has its write result before any
  // notification the write causes. A frame the model then rejects has therefore already been
  // answered with success.
  bus_.send(m.createReply());
  if (type == QLatin1String("command") &&
      !flags.contains(QLatin1String("write-without-response"))) {
    // A write command the rig does not take is lost on the air without an answer.
    logLine("dropped a write command on " + address + ": " + toHex(frame));
    return;
  }
  printLine("rx " + address + " " + toHex(frame));
  auto reports = rig.model.receive(frame);
  if (!reports) {
    logLine("ignored a frame from " + address + ": " + reports.error());
    return;
  }
  // The frame may have renamed the rig. Comparing with the tree first means Name and Alias are set
  // only when the name differs.
  const std::string name = rig.model.name();
  if (QString::fromStdString(name) !=
      tree_->property(rig.dev, DEVICE, QStringLiteral("Name")).toString()) {
    tree_->set(rig.dev, DEVICE, QStringLiteral("Name"), QString::fromStdString(name));
    tree_->set(rig.dev, DEVICE, QStringLiteral("Alias"), QString::fromStdString(name));
  }
  for (const rig::Bytes& report : *reports) notify(rig, report);
}

// Every notification leaves through here, whether status, write answer, raw report or stream.
// Without a link and a subscription it is logged and dropped, so a "tx" line stands for a value
// that was put in the tree.
void FakeBluez::notify(Rig& rig, const rig::Bytes& value) {
  if (!rig.connected || !rig.notifying) {
    logLine("no subscriber on " + rig.config.address + " for " + toHex(value));
    return;
  }
  tree_->set(rig.notify, CHARACTERISTIC, QStringLiteral("Value"), toQt(value), true);
  printLine("tx " + rig.config.address + " " + toHex(value));
}

void FakeBluez::tick() {
  for (auto& r : rigs_) {
    // Models advance even when their rig is off or unlinked, so simulated time never pauses.
    r->model.advance(TICK_MS);
    if (r->present && r->config.on && !discoverers_.isEmpty() && !r->connected) {
      // A new advertisement every tick, its strength wandering by a few dBm.
      const int rssi = r->config.rssi + (r->rssiStep++ % 3) - 1;
      tree_->set(r->dev, DEVICE, QStringLiteral("RSSI"),
                 QVariant::fromValue<qint16>(static_cast<qint16>(rssi)));
    }
    // Status needs all four: a link, a subscription, a model that reports on this link and no
    // mute.
    if (r->connected && r->notifying && r->model.reportedOnLink() && !r->muted)
      notify(*r, r->model.statusReport());
  }
}

void FakeBluez::streamTick(Rig& rig) {
  const std::uint64_t now = monotonicNs();
  // Works from elapsed time, not from the number of ticks, so a late tick catches up. At 50 per
  // second, 100 ms gives 5 + 1 = 6 due; the extra one makes the first due at time zero. The total
  // caps the result.
  const auto due = static_cast<int>(std::min<std::uint64_t>(
      static_cast<std::uint64_t>(rig.streamTotal),
      (now - rig.streamStartNs) * static_cast<std::uint64_t>(rig.streamRate) / 1'000'000'000ULL +
          1));
  while (rig.streamSent < due && rig.connected) {
    // FE 0F, sequence number (4 bytes), send time in CLOCK_MONOTONIC ns (8 bytes), FE.
    rig::Bytes v{0xFE, 0x0F};
    const auto seq = static_cast<std::uint32_t>(rig.streamSent);
    // Highest byte first: number 258 is sent as 00 00 01 02.
    for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<std::uint8_t>(seq >> s));
    // Read anew for each message, so those sent in one catch-up burst carry their own times.
    const std::uint64_t t = monotonicNs();
    for (int s = 56; s >= 0; s -= 8) v.push_back(static_cast<std::uint8_t>(t >> s));
    v.push_back(0xFE);
    notify(rig, v);
    // Counts even when notify drops the value for want of a subscriber, so the missing numbers
    // show up as a gap.
    ++rig.streamSent;
  }
  if (rig.streamSent >= rig.streamTotal || !rig.connected) rig.streamTimer.stop();
}

// ---- control lines ----

Result<void> FakeBluez::control(const ControlLine& line) {
  using Kind = ControlLine::Kind;
  Rig* rig = rigByAddress(line.address);
  if (!rig) return fail("no rig " + line.address);
  // Report and Stream check this up front so that the script gets an error instead of a value
  // quietly dropped in notify.
  const bool linked = rig->connected && rig->notifying;
  switch (line.kind) {
    case Kind::Drop:
      if (!rig->connected) return fail(line.address + " is not connected");
      // The rig stays on, so a client can connect again right away.
      closeLink(*rig);
      break;
    case Kind::Off:
      // The device object stays in the tree, so a client can still call Connect; that call is then
      // held until the rig is on or the wait runs out.
      rig->config.on = false;
      rig->appearTimer.stop();
      closeLink(*rig);
      break;
    case Kind::On:
      // Must be true before the held calls are passed on, or connectDevice would put them straight
      // back on hold.
      rig->config.on = true;
      rig->connectGiveUp.stop();
      for (const QDBusMessage& m : std::exchange(rig->pendingConnects, {})) connectDevice(*rig, m);
      scheduleAppearances();
      break;
    case Kind::Battery:
      rig->model.setBattery(line.number);
      break;
    case Kind::Charging:
      rig->model.setCharging(line.flag);
      break;
    case Kind::Report:
      if (!linked) return fail(line.address + " has no subscriber");
      notify(*rig, line.bytes);
      break;
    case Kind::Mute:
    case Kind::Unmute:
      rig->muted = line.kind == Kind::Mute;
      break;
    case Kind::FailWrites:
      rig->failWrites = line.flag;
      break;
    case Kind::Stream:
      if (!linked) return fail(line.address + " has no subscriber");
      // A new stream replaces one still running and numbers from 0 again.
      rig->streamTotal = line.number;
      rig->streamRate = line.rate;
      rig->streamSent = 0;
      rig->streamStartNs = monotonicNs();
      // The timer only polls; at rates above 1000 per second one tick sends several messages.
      rig->streamTimer.start(1);
      break;
  }
  return {};
}

}  // namespace trovik::rigsim
