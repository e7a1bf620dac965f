// BluezMirror from hand-built signals: what it records and what events they mean. No bus.
#include "host/ble/bluez_mirror.h"

#include <gtest/gtest.h>

#include <QDBusVariant>
#include <string>
#include <vector>

// Readable QString values in failure messages.
static void PrintTo(const QString& text, std::ostream* os) {
  *os << text.toStdString();
}

namespace trovik::ble {
namespace {

QString s(const char* text) {
  return QString::fromUtf8(text);
}
// Wraps the text as QDBusObjectPath, the type D-Bus uses for object references, so Adapter and
// Service reach the mirror as paths and not as plain strings.
QVariant pathValue(const QString& path) {
  return QVariant::fromValue(QDBusObjectPath(path));
}

const QString HCI0 = s("/org/bluez/hci0");
const QString HCI1 = s("/org/bluez/hci1");
const QString DEV = s("/org/bluez/hci0/dev_AA_BB_CC_DD_EE_01");
const QString OTHER_DEV = s("/org/bluez/hci1/dev_AA_BB_CC_DD_EE_02");
// Built from DEV, so it must stay below it: constants at namespace scope in one file are
// initialised from top to bottom. The same holds for the characteristic paths below.
const QString FRAME_SERVICE = DEV + s("/service000c");
const QString WRITE_CHAR = FRAME_SERVICE + s("/char000d");
const QString NOTIFY_CHAR = FRAME_SERVICE + s("/char000f");
const QString OTHER_CHAR = OTHER_DEV + s("/service000c/char000d");
const QString PROPERTIES_IFACE = s("org.freedesktop.DBus.Properties");

// Two adapters, a rig with its frame service under the first (UUIDs in upper case, as some
// stacks spell them) and a device with one characteristic under the second.
ManagedObjects tree() {
  ManagedObjects objects;
  const auto add = [&](const QString& path, const InterfaceMap& ifaces) {
    objects.insert(QDBusObjectPath(path), ifaces);
  };
  add(HCI0, {{bluez::ADAPTER, {{s("Address"), s("00:1A:7D:DA:71:13")}}}});
  add(HCI1, {{bluez::ADAPTER, {{s("Address"), s("00:1A:7D:DA:71:14")}}}});
  // Starts disconnected and with a known RSSI, so tests can see the one change and the other be
  // forgotten. The second interface has no properties; it is there so that an interface can be
  // removed while the object lives on.
  add(DEV, {{bluez::DEVICE,
             {{s("Address"), s("AA:BB:CC:DD:EE:01")},
              {s("Adapter"), pathValue(HCI0)},
              {s("Name"), s("Switch 2")},
              {s("RSSI"), -60},
              {s("Connected"), false}}},
            {PROPERTIES_IFACE, {}}});
  add(FRAME_SERVICE,
      {{bluez::GATT_SERVICE, {{s("UUID"), s("0000FEE7-0000-1000-8000-00805F9B34FB")}}}});
  add(WRITE_CHAR, {{bluez::GATT_CHARACTERISTIC,
                    {{s("UUID"), s("0000FEC1-0000-1000-8000-00805F9B34FB")},
                     {s("Service"), pathValue(FRAME_SERVICE)},
                     {s("Flags"), QStringList{s("write-without-response"), s("write")}}}}});
  // Notifying starts as false, so a Value change here means nothing until a PropertiesChanged
  // signal or setNotifying turns it on. The UUID is in lower case, unlike the one above, so both
  // spellings are covered.
  add(NOTIFY_CHAR, {{bluez::GATT_CHARACTERISTIC,
                     {{s("UUID"), s("0000fec2-0000-1000-8000-00805f9b34fb")},
                      {s("Service"), pathValue(FRAME_SERVICE)},
                      {s("Flags"), QStringList{s("notify")}},
                      {s("Notifying"), false}}}});
  add(OTHER_DEV,
      {{bluez::DEVICE, {{s("Address"), s("AA:BB:CC:DD:EE:02")}, {s("Adapter"), pathValue(HCI1)}}}});
  // The tree has no object for the service named here. This characteristic exists to be left out
  // when the first device's characteristics are listed.
  add(OTHER_CHAR, {{bluez::GATT_CHARACTERISTIC,
                    {{s("UUID"), s("0000fec1-0000-1000-8000-00805f9b34fb")},
                     {s("Service"), pathValue(OTHER_DEV + s("/service000c"))}}}});
  return objects;
}

// The signal comes from the object manager at "/", so the object it concerns is the first argument
// and not the message's own path. The second argument maps each new interface to its properties.
QDBusMessage interfacesAdded(const QString& path, const InterfaceMap& ifaces) {
  QDBusMessage m = QDBusMessage::createSignal(s("/"), bluez::OBJECT_MANAGER, s("InterfacesAdded"));
  m << QVariant::fromValue(QDBusObjectPath(path)) << QVariant::fromValue(ifaces);
  return m;
}
// Carries interface names only, without properties. The object lives on as long as it has an
// interface that is not in the list.
QDBusMessage interfacesRemoved(const QString& path, const QStringList& ifaces) {
  QDBusMessage m =
      QDBusMessage::createSignal(s("/"), bluez::OBJECT_MANAGER, s("InterfacesRemoved"));
  m << QVariant::fromValue(QDBusObjectPath(path)) << ifaces;
  return m;
}
// Here the message path itself names the object, unlike the two signals above. The invalidated
// names are sent even when empty, so the message has its full three arguments.
QDBusMessage propertiesChanged(const QString& path, const QString& iface,
                               const QVariantMap& changed, const QStringList& invalidated = {}) {
  QDBusMessage m = QDBusMessage::createSignal(path, bluez::PROPERTIES, s("PropertiesChanged"));
  m << iface << changed << invalidated;
  return m;
}

// Turns an event into one line of text, so that expected lists can be plain strings. Only the part
// of the path after the last slash is kept: a value a914 on NOTIFY_CHAR becomes "value char000f
// a914".
std::string describe(const BluezMirror::Event& e) {
  using Kind = BluezMirror::Event::Kind;
  // Stays in the text if a kind has no case below, so such an event fails the comparison visibly
  // instead of passing for another kind.
  const char* kind = "?";
  switch (e.kind) {
    case Kind::DeviceFound:
      kind = "found";
      break;
    case Kind::DeviceChanged:
      kind = "changed";
      break;
    case Kind::DeviceConnected:
      kind = "connected";
      break;
    case Kind::DeviceLost:
      kind = "lost";
      break;
    case Kind::ServicesResolved:
      kind = "resolved";
      break;
    case Kind::Value:
      kind = "value";
      break;
  }
  std::string out = std::string(kind) + " " + e.path.section(QLatin1Char('/'), -1).toStdString();
  if (e.kind == Kind::Value) out += " " + e.value.toHex().toStdString();
  return out;
}

// One row of the table below: the signals to apply and the complete list of events expected from
// them. An empty list means the signals must stay silent, not that the result is left unchecked.
struct SignalCase {
  const char* name;
  std::vector<QDBusMessage> steps;  // applied in order to the mirror of tree()
  std::vector<std::string> events;  // all they meant, in order
};

TEST(BluezMirror, SignalsMeanTheseEvents) {
  const QByteArray frame = QByteArray::fromHex("a914");
  // Not in tree(), so an InterfacesAdded signal for it is a first sighting.
  const QString newDev = s("/org/bluez/hci0/dev_AA_BB_CC_DD_EE_03");
  // Two rows pin down more than their names say. In the row with three properties the map sorts
  // its keys as Connected, RSSI, ServicesResolved, yet "changed" must come first, so event order
  // does not follow the map. In the row where the link drops, tree() already has Connected as
  // false and "lost" is still expected once: the event follows from the signal, not from a
  // difference to the stored value, and ServicesResolved going false adds none.
  const SignalCase cases[] = {
      {"a device object appears",
       {interfacesAdded(newDev, {{bluez::DEVICE, {{s("Address"), s("AA:BB:CC:DD:EE:03")}}}})},
       {"found dev_AA_BB_CC_DD_EE_03"}},
      {"a GATT object appearing is no device",
       {interfacesAdded(FRAME_SERVICE + s("/char0011"), {{bluez::GATT_CHARACTERISTIC, {}}})},
       {}},
      {"advertised data and link state in one signal, in that order",
       {propertiesChanged(
           DEV, bluez::DEVICE,
           {{s("ServicesResolved"), true}, {s("Connected"), true}, {s("RSSI"), -50}})},
       {"changed dev_AA_BB_CC_DD_EE_01", "connected dev_AA_BB_CC_DD_EE_01",
        "resolved dev_AA_BB_CC_DD_EE_01"}},
      {"the link drops",
       {propertiesChanged(DEV, bluez::DEVICE,
                          {{s("Connected"), false}, {s("ServicesResolved"), false}})},
       {"lost dev_AA_BB_CC_DD_EE_01"}},
      {"values wrapped in a QDBusVariant are unwrapped",
       {propertiesChanged(DEV, bluez::DEVICE,
                          {{s("Connected"), QVariant::fromValue(QDBusVariant(true))}})},
       {"connected dev_AA_BB_CC_DD_EE_01"}},
      {"a change that is neither advertised data nor link state",
       {propertiesChanged(DEV, bluez::DEVICE, {{s("Paired"), true}, {s("Trusted"), true}})},
       {}},
      {"an object the mirror never saw",
       {propertiesChanged(HCI0 + s("/dev_00_00_00_00_00_00"), bluez::DEVICE,
                          {{s("Connected"), true}})},
       {}},
      {"an interface the object does not have",
       {propertiesChanged(WRITE_CHAR, bluez::DEVICE, {{s("Connected"), true}})},
       {}},
      {"a value after a read, with no subscription",
       {propertiesChanged(NOTIFY_CHAR, bluez::GATT_CHARACTERISTIC, {{s("Value"), frame}})},
       {}},
      {"a value once BlueZ announced the subscription",
       {propertiesChanged(NOTIFY_CHAR, bluez::GATT_CHARACTERISTIC, {{s("Notifying"), true}}),
        propertiesChanged(NOTIFY_CHAR, bluez::GATT_CHARACTERISTIC, {{s("Value"), frame}})},
       {"value char000f a914"}},
      {"subscription and value in the same signal",
       {propertiesChanged(NOTIFY_CHAR, bluez::GATT_CHARACTERISTIC,
                          {{s("Value"), frame}, {s("Notifying"), true}})},
       {"value char000f a914"}},
      {"a value after the subscription ended",
       {propertiesChanged(NOTIFY_CHAR, bluez::GATT_CHARACTERISTIC, {{s("Notifying"), true}}),
        propertiesChanged(NOTIFY_CHAR, bluez::GATT_CHARACTERISTIC, {{s("Notifying"), false}}),
        propertiesChanged(NOTIFY_CHAR, bluez::GATT_CHARACTERISTIC, {{s("Value"), frame}})},
       {}},
      {"a device removed, then a late change for it",
       {interfacesRemoved(DEV, {bluez::DEVICE, PROPERTIES_IFACE}),
        propertiesChanged(DEV, bluez::DEVICE, {{s("Connected"), true}})},
       {}},
      {"a device found again after its removal",
       {interfacesRemoved(DEV, {bluez::DEVICE, PROPERTIES_IFACE}),
        interfacesAdded(DEV, {{bluez::DEVICE, {{s("Address"), s("AA:BB:CC:DD:EE:01")}}}})},
       {"found dev_AA_BB_CC_DD_EE_01"}},
      {"other members and short signals are ignored",
       {QDBusMessage::createSignal(DEV, bluez::PROPERTIES, s("Changed")) << bluez::DEVICE,
        QDBusMessage::createSignal(s("/"), bluez::OBJECT_MANAGER, s("InterfacesAdded"))
            << QVariant::fromValue(QDBusObjectPath(newDev))},
       {}},
  };
  for (const SignalCase& c : cases) {
    // A new mirror for each row, since steps leave state behind: a Notifying set by one row would
    // otherwise let a value through in the next.
    BluezMirror mirror;
    mirror.reset(tree());
    std::vector<std::string> events;
    // Events of all steps go into one list. A row with several steps therefore also checks that
    // the earlier steps, such as the Notifying change, cause no event of their own.
    for (const QDBusMessage& m : c.steps)
      for (const auto& e : mirror.apply(m)) events.push_back(describe(e));
    EXPECT_EQ(events, c.events) << c.name;
  }
}

// Covers the time in which the program knows of a subscription but the Notifying signal has not
// arrived. setNotifying must write the same state that apply consults when a Value comes in.
TEST(BluezMirror, SubscriptionKnownBeforeBlueZAnnouncesItLetsValuesThrough) {
  BluezMirror mirror;
  mirror.reset(tree());
  // The same message is applied twice below, so the mark set in between is the only thing that can
  // change the outcome.
  const QDBusMessage value = propertiesChanged(NOTIFY_CHAR, bluez::GATT_CHARACTERISTIC,
                                               {{s("Value"), QByteArray::fromHex("a3")}});
  mirror.setNotifying(NOTIFY_CHAR, true);
  EXPECT_EQ(mirror.apply(value).size(), 1u);
  mirror.setNotifying(NOTIFY_CHAR, false);
  EXPECT_TRUE(mirror.apply(value).empty());
  // Only a characteristic can be marked: a device path is left as it was.
  mirror.setNotifying(DEV, true);
  // An invalid QVariant means the mirror holds no such value. The call must not have given the
  // device a characteristic interface.
  EXPECT_FALSE(mirror.property(DEV, bluez::GATT_CHARACTERISTIC, s("Notifying")).isValid());
}

TEST(BluezMirror, ForgetsPropertiesBlueZInvalidates) {
  // Regression: the last RSSI stayed in the copy after BlueZ said it no longer knew it.
  BluezMirror mirror;
  // The tree gives the device an RSSI of -60, so there is something to forget.
  mirror.reset(tree());
  // TxPower was never in the tree: invalidating a property the mirror does not hold must do no
  // harm. RSSI in the same list must still go.
  const auto events = mirror.apply(
      propertiesChanged(DEV, bluez::DEVICE, {{s("Name"), s("Rig")}}, {s("RSSI"), s("TxPower")}));
  EXPECT_FALSE(mirror.property(DEV, bluez::DEVICE, s("RSSI")).isValid());
  EXPECT_EQ(mirror.property(DEV, bluez::DEVICE, s("Name")), QVariant(s("Rig")));
  // Address was in neither list, so it must survive: a change is merged into the stored properties
  // and does not replace them.
  EXPECT_EQ(mirror.property(DEV, bluez::DEVICE, s("Address")), QVariant(s("AA:BB:CC:DD:EE:01")));
  EXPECT_EQ(events.size(), 1u) << "the name change";
}

// Checks that lookup goes by device path and UUID property. The last check cuts one character off
// DEV: the result is a text prefix of every path under the device but names no object, so a plain
// prefix comparison would wrongly find characteristics.
TEST(BluezMirror, FindsCharacteristicsByTheirUuidPropertiesInLowerCase) {
  BluezMirror mirror;
  mirror.reset(tree());
  const auto found = mirror.characteristicsOf(DEV);
  // The tree holds three characteristics, one of them under the other adapter's device. The check
  // is an ASSERT because the lines below index into the result.
  ASSERT_EQ(found.size(), 2u) << "only those under this device";
  EXPECT_EQ(found[0].path, WRITE_CHAR);
  // A characteristic carries only the path of its service, so this UUID has to come from the
  // service object. It is in upper case there, which shows that the service's UUID is lowered too.
  EXPECT_EQ(found[0].serviceUuid, s("0000fee7-0000-1000-8000-00805f9b34fb"));
  EXPECT_EQ(found[0].uuid, s("0000fec1-0000-1000-8000-00805f9b34fb"));
  // Flags keep the order in which BlueZ listed them.
  EXPECT_EQ(found[0].flags, (QStringList{s("write-without-response"), s("write")}));
  EXPECT_EQ(found[1].path, NOTIFY_CHAR);
  EXPECT_EQ(found[1].uuid, s("0000fec2-0000-1000-8000-00805f9b34fb"));
  // Characteristics that BlueZ removes are no longer offered.
  (void)mirror.apply(interfacesRemoved(WRITE_CHAR, {bluez::GATT_CHARACTERISTIC}));
  ASSERT_EQ(mirror.characteristicsOf(DEV).size(), 1u);
  EXPECT_EQ(mirror.characteristicsOf(DEV)[0].path, NOTIFY_CHAR);
  // A device path is not a text prefix of its neighbours' paths.
  EXPECT_TRUE(mirror.characteristicsOf(DEV.left(DEV.size() - 1)).empty());
}

// One mirror goes through the whole life of its objects here, so the steps build on each other:
// lookups, removal of a device interface by interface, and at last an empty tree.
TEST(BluezMirror, FindsAdaptersAndDevicesUntilTheyAreRemoved) {
  BluezMirror mirror;
  mirror.reset(tree());
  EXPECT_EQ(mirror.firstAdapter(), HCI0);
  EXPECT_EQ(mirror.devicesOf(HCI0), QStringList{DEV});
  EXPECT_EQ(mirror.devicesOf(HCI1), QStringList{OTHER_DEV});
  EXPECT_EQ(mirror.deviceByAddress(s("AA:BB:CC:DD:EE:01")), DEV);
  // An unknown address gives no value at all, not an empty path.
  EXPECT_EQ(mirror.deviceByAddress(s("AA:BB:CC:DD:EE:09")), std::nullopt);
  // Regression: an address stored in lower case was not found by the upper-cased id the
  // backend hands out for it.
  EXPECT_EQ(mirror.deviceByAddress(s("aa:bb:cc:dd:ee:01")), DEV);
  // Now the stored address is in lower case and the one asked for in upper case, the reverse of
  // the lookup above. Case must not matter on either side.
  mirror.reset(
      {{QDBusObjectPath(DEV), {{bluez::DEVICE, {{s("Address"), s("aa:bb:cc:dd:ee:01")}}}}}});
  EXPECT_EQ(mirror.deviceByAddress(s("AA:BB:CC:DD:EE:01")), DEV);
  // The small tree above has neither the Properties interface nor GATT objects, and the removal
  // steps below need both.
  mirror.reset(tree());

  // Removing some of an object's interfaces keeps the rest; removing the last forgets it.
  (void)mirror.apply(interfacesRemoved(DEV, {PROPERTIES_IFACE}));
  EXPECT_EQ(mirror.deviceByAddress(s("AA:BB:CC:DD:EE:01")), DEV);
  (void)mirror.apply(interfacesRemoved(DEV, {bluez::DEVICE}));
  // The last interface is gone, so lookup by address, the adapter's device list and hasInterface
  // must all agree that the device is no longer there.
  EXPECT_EQ(mirror.deviceByAddress(s("AA:BB:CC:DD:EE:01")), std::nullopt);
  EXPECT_TRUE(mirror.devicesOf(HCI0).isEmpty());
  EXPECT_FALSE(mirror.hasInterface(DEV, bluez::DEVICE));
  // Its GATT objects are separate objects, removed by their own signals.
  EXPECT_TRUE(mirror.hasInterface(NOTIFY_CHAR, bluez::GATT_CHARACTERISTIC));

  // A fresh object tree replaces everything the mirror held.
  mirror.reset({});
  EXPECT_EQ(mirror.firstAdapter(), std::nullopt);
  EXPECT_TRUE(mirror.characteristicsOf(DEV).empty());
}

}  // namespace
}  // namespace trovik::ble
