/*
 * Checks how a broker address, port, login and TLS choice are judged, stored and handed on. The
 * plain tests call the rule functions and the settings store directly. The fixture tests mostly
 * send application commands, so a value passes through the checks into the preference and secret
 * stores and out through the callbacks given to attach. Those callbacks record into shared
 * vectors, which lets a test tell a refused save from one that reached the bridge. Attach has to
 * run before a save whose hand-over is to be seen, and stored values have to be in place before
 * attach where start behaviour is tested.
 */
#include "app/settings/home_assistant_pane.h"

#include <gtest/gtest.h>

#include "tests/app/shell/app_model_fixture.h"

namespace trovik::app {
namespace {

using automation::HomeAssistantState;
using automation::HomeAssistantStatus;
using automation::MqttBrokerSettings;

TEST(BrokerSettingsCheck, AddressesAndPortsWithTheSentenceThatExplains) {
  const std::string scheme = "Enter the address without \"mqtt://\" in front.";
  const std::string port = "Enter the port in its own box, not after the address.";
  const std::string shape =
      "Enter a host name or an IP address, such as homeassistant.local or 192.168.1.20.";
  // The last two rows hit different limits. A DNS label may have 63 characters, so 64 letters get
  // the shape sentence. A whole name may have 253, so 254 letters get the length sentence,
  // although that single label is too long as well: total length takes precedence.
  const std::pair<std::string, std::optional<std::string>> rows[] = {
      {"homeassistant.local", std::nullopt},
      {"  192.168.1.20 ", std::nullopt},
      {"broker", std::nullopt},
      {"mqtt_broker-2.lan", std::nullopt},
      {"fd00::1", std::nullopt},
      {"::ffff:192.168.1.20", std::nullopt},
      {"", "Enter the broker's address."},
      {"   ", "Enter the broker's address."},
      {"mqtt://192.168.1.20", scheme},
      {"192.168.1.20:1883", port},
      {"broker.local:8883", port},
      {"bro ker", shape},
      {"-broker", shape},
      {"broker..local", shape},
      {"broker.local.", shape},
      {"broker/x", shape},
      {"fd00::1:g", shape},
      {std::string(64, 'a'), shape},
      {std::string(254, 'a'), "The broker's address is too long."},
  };
  for (const auto& [host, problem] : rows) EXPECT_EQ(brokerHostProblem(host), problem) << host;
  // Both ends of the range are covered with the first value beyond each: 1 and 65535 pass, 0 and
  // 65536 fail.
  for (const int ok : {1, 1883, 65535}) EXPECT_EQ(brokerPortProblem(ok), std::nullopt) << ok;
  for (const int bad : {0, -1, 65536})
    EXPECT_EQ(brokerPortProblem(bad), "The port is a whole number from 1 to 65535.") << bad;
}

// The port arrives here as text, and the whole text has to be a number. "12x" and "18.5" are
// refused rather than read as 12 or 18, blanks around 8883 do no harm, and an empty box is a
// problem rather than a request for the default.
TEST(BrokerSettingsCheck, ThePageAsksByFieldWithThePortAsTyped) {
  const std::string port = "The port is a whole number from 1 to 65535.";
  const std::pair<const char*, std::optional<std::string>> ports[] = {{"1883", std::nullopt},
                                                                      {" 8883 ", std::nullopt},
                                                                      {"65535", std::nullopt},
                                                                      {"0", port},
                                                                      {"65536", port},
                                                                      {"18.5", port},
                                                                      {"", port},
                                                                      {"12x", port}};
  for (const auto& [typed, problem] : ports) {
    // The result has a key only for a field with a problem, so a missing "port" is turned into
    // nullopt to compare it with the table.
    const Json found = HomeAssistantPane::check("broker.lan", typed);
    EXPECT_EQ(
        found.contains("port") ? std::optional(found["port"].get<std::string>()) : std::nullopt,
        problem)
        << typed;
    EXPECT_FALSE(found.contains("host")) << typed;
  }
  // Both fields are judged in one call, so a bad host doesn't hide a bad port.
  EXPECT_EQ(HomeAssistantPane::check("mqtt://broker", "99999"),
            (Json{{"host", "Enter the address without \"mqtt://\" in front."}, {"port", port}}));
}

// Reading is more lenient than typing: a stored port that can't be used gives 1883 instead of a
// problem.
TEST(BrokerSettingsStore, StoredValuesReadByTheirRulesAndOffByDefault) {
  testing::MemoryPreferenceStore prefs;
  testing::MemorySecretStore secrets;
  testing::RecordingLogger log;
  BrokerSettingsStore store(prefs, secrets, log);
  EXPECT_EQ(store.read(), BrokerSettings{});
  // 99999999999 doesn't fit a 32-bit int. It has to end at the default like 70000 does, not wrap
  // round to some port in range.
  const std::pair<const char*, int> ports[] = {{"1884", 1884}, {"0", 1883}, {"70000", 1883},
                                               {"12x", 1883},  {"", 1883},  {"99999999999", 1883}};
  for (const auto& [stored, read] : ports) {
    prefs.values = {{MQTT_PORT_KEY, stored}};
    EXPECT_EQ(store.read().port, read) << stored;
  }
  // The pane writes "1" for on, and the word "true" doesn't count as that, so the bridge stays
  // off.
  prefs.values = {{MQTT_ENABLED_KEY, "true"}};
  EXPECT_FALSE(store.read().enabled);
}

struct HomeAssistantPaneTest : ::testing::Test {
  AppModelFixture f;
  // One entry per hand-over, oldest first: the size tells how often the bridge was given settings,
  // and back() is what it was given last.
  std::vector<MqttBrokerSettings> handed;
  // Values from the second callback, which reports whether Home Assistant may start sessions.
  std::vector<bool> allowed_;

  HomeAssistantPane& pane() { return f.model.homeAssistant(); }
  // Attaching can call both callbacks before it returns: the permission is reported even when it
  // is off, the broker settings only when the stored switch is on. Tests that count hand-overs
  // have to allow for that first one.
  void attach() {
    pane().attach([this](MqttBrokerSettings s) { handed.push_back(std::move(s)); },
                  [this](bool allowed) { allowed_.push_back(allowed); });
  }
  // The password is Json because null and an empty string mean different things: null keeps the
  // saved password, "" removes it. The port is fixed at 1884, one off the default, so a lost port
  // would show up as 1883.
  CommandResult save(Json password, bool enabled = true, std::string host = "192.168.1.20",
                     bool tls = false) {
    return f.callNow(CMD_HOME_ASSISTANT_APPLY, {{"enabled", enabled},
                                                {"host", host},
                                                {"port", 1884},
                                                {"user", "ha"},
                                                {"password", password},
                                                {"tls", tls}});
  }
};

TEST_F(HomeAssistantPaneTest, SaveStoresOnThisComputerKeepsThePasswordSecretAndHandsItOver) {
  attach();
  EXPECT_TRUE(handed.empty()) << "off by default: the bridge is not even configured";
  // The blanks around the host have to be gone in all three places checked below: the preference,
  // the hand-over and the answer.
  const CommandResult saved = save("s3cret", true, " 192.168.1.20 ");
  ASSERT_TRUE(saved.ok()) << saved.error();

  EXPECT_EQ(f.prefs.values[MQTT_ENABLED_KEY], "1");
  EXPECT_EQ(f.prefs.values[MQTT_HOST_KEY], "192.168.1.20");
  EXPECT_EQ(f.prefs.values[MQTT_PORT_KEY], "1884");
  EXPECT_EQ(f.prefs.values[MQTT_USER_KEY], "ha");
  EXPECT_EQ(f.secrets.values[MQTT_PASSWORD_SECRET_KEY], "s3cret");
  // The search is for a substring, so a preference that merely contained the password, such as a
  // broker address with the login in it, would fail too. The log lines get the same search at the
  // end.
  for (const auto& [key, value] : f.prefs.values)
    EXPECT_EQ(value.find("s3cret"), std::string::npos);

  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(handed[0], (MqttBrokerSettings{true, "192.168.1.20", 1884, "ha", "s3cret"}));
  // The answer says that a password is saved but doesn't carry it. The status is still "off"
  // because handing settings over doesn't change it; the bridge reports its status separately.
  EXPECT_EQ(*saved, (Json{{"enabled", true},
                          {"host", "192.168.1.20"},
                          {"port", 1884},
                          {"user", "ha"},
                          {"passwordSaved", true},
                          {"tls", false},
                          {"allowStart", false},
                          {"status", {{"state", "off"}, {"error", nullptr}}}}));
  ASSERT_FALSE(f.payloadsOf(EVENT_HOME_ASSISTANT_STATE).empty());
  // The event and the command's answer carry the same object, so a page can take its state from
  // either.
  EXPECT_EQ(f.payloadsOf(EVENT_HOME_ASSISTANT_STATE).back(), *saved);
  for (const auto& line : f.log.lines) EXPECT_EQ(line.find("s3cret"), std::string::npos);
}

TEST_F(HomeAssistantPaneTest, APasswordIsKeptReplacedOrClearedAsTheSaveSays) {
  attach();
  ASSERT_TRUE(save("first").ok());
  ASSERT_TRUE(save(nullptr).ok());
  EXPECT_EQ(handed.back().password, "first") << "null keeps the saved one";
  ASSERT_TRUE(save("second").ok());
  EXPECT_EQ(f.secrets.values[MQTT_PASSWORD_SECRET_KEY], "second");
  EXPECT_EQ(handed.back().password, "second");
  // Clearing has to remove the secret and its marker preference together. Afterwards the answer
  // reports no saved password and the bridge gets an empty one.
  const CommandResult cleared = save("");
  ASSERT_TRUE(cleared.ok());
  EXPECT_FALSE(f.secrets.values.count(MQTT_PASSWORD_SECRET_KEY));
  EXPECT_FALSE(f.prefs.values.count(MQTT_PASSWORD_MARKER_KEY));
  EXPECT_EQ((*cleared)["passwordSaved"], false);
  EXPECT_EQ(handed.back().password, "");
}

TEST_F(HomeAssistantPaneTest, RefusalsStoreNothingAndHandNothingOver) {
  attach();
  const CommandResult badHost = save("pw", true, "mqtt://broker");
  ASSERT_FALSE(badHost.ok());
  EXPECT_EQ(badHost.error(), "Enter the address without \"mqtt://\" in front.");
  // 4294967297 is 2^32 + 1. Cut down to 32 bits it would become 1, a valid port, so the range has
  // to be checked before the number is narrowed.
  const CommandResult badPort = f.callNow(CMD_HOME_ASSISTANT_APPLY, {{"enabled", true},
                                                                     {"host", "broker"},
                                                                     {"port", 4294967297LL},
                                                                     {"user", ""},
                                                                     {"password", nullptr},
                                                                     {"tls", false}});
  ASSERT_FALSE(badPort.ok());
  EXPECT_EQ(badPort.error(), "The port is a whole number from 1 to 65535.");
  // Host and port are fine this time and only the secret store fails. The save has to stop before
  // the switch is stored, or the next start would turn the bridge on without the password the user
  // typed.
  f.secrets.refuse = true;
  const CommandResult locked = save("pw");
  ASSERT_FALSE(locked.ok());
  EXPECT_NE(locked.error().find("secret store"), std::string::npos);
  EXPECT_TRUE(f.prefs.values.count(MQTT_ENABLED_KEY) == 0 && handed.empty());
}

TEST_F(HomeAssistantPaneTest, OffStoresTheSwitchAloneAndStopsTheBridge) {
  attach();
  ASSERT_TRUE(save("pw").ok());
  // With the switch off the address is not checked and the stored one stays.
  ASSERT_TRUE(save(nullptr, false, "not checked when off").ok());
  EXPECT_EQ(f.prefs.values[MQTT_ENABLED_KEY], "0");
  EXPECT_EQ(f.prefs.values[MQTT_HOST_KEY], "192.168.1.20");
  // Off has to be handed over too, because that is how a running bridge learns to stop. At start
  // it differs: a switch that is off hands over nothing.
  ASSERT_EQ(handed.size(), 2u);
  EXPECT_FALSE(handed.back().enabled);
}

TEST_F(HomeAssistantPaneTest, AtStartStoredSettingsGoToTheBridgeWithTheSavedPassword) {
  // Port and TLS are left out, so the expected 1883 comes from the default and the expected TLS
  // value from the kind of host.
  f.prefs.values = {{MQTT_ENABLED_KEY, "1"},
                    {MQTT_HOST_KEY, "broker.lan"},
                    {MQTT_USER_KEY, "ha"},
                    {MQTT_PASSWORD_MARKER_KEY, "1"}};
  f.secrets.values[MQTT_PASSWORD_SECRET_KEY] = "kept";
  attach();
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(handed[0], (MqttBrokerSettings{true, "broker.lan", 1883, "ha", "kept", true}))
      << "TLS by default: a .lan name is not known to stay on the local network";
}

TEST(BrokerSettingsCheck, WhereAnAddressPointsDecidesTlsByDefault) {
  using enum BrokerHostKind;
  const std::pair<const char*, BrokerHostKind> rows[] = {
      {"localhost", Loopback},
      {" LocalHost ", Loopback},
      {"127.0.0.1", Loopback},
      {"127.8.9.10", Loopback},
      {"::1", Loopback},
      {"mqtt.localhost", Loopback},
      {"10.0.0.2", Private},
      {"172.16.0.1", Private},
      {"172.31.255.255", Private},
      {"192.168.1.20", Private},
      {"169.254.3.4", Private},
      {"fd00::1", Private},
      {"fe80::1", Private},
      {"::ffff:192.168.1.20", Private},
      {"homeassistant.local", Private},
      {"broker.home.arpa", Private},
      {"172.32.0.1", Public},
      {"8.8.8.8", Public},
      {"192.169.1.1", Public},
      {"2001:db8::1", Public},
      {"fc::1", Public},
      {"::ffff:8.8.8.8", Public},
      {"broker.example.com", Public},
      {"homeassistant", Public},
      {"192.168.1.300", Public},
      {"local", Public},
  };
  for (const auto& [host, kind] : rows) {
    EXPECT_EQ(brokerHostKind(host), kind) << host;
    EXPECT_EQ(brokerTlsByDefault(host), kind == Public) << host;
  }
}

TEST_F(HomeAssistantPaneTest, TlsIsOnByDefaultBeyondTheLocalNetworkAndAsStoredOtherwise) {
  f.prefs.values = {{MQTT_ENABLED_KEY, "1"}, {MQTT_HOST_KEY, "mqtt.example.com"}};
  attach();
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_TRUE(handed[0].tls) << "a public broker, nothing stored";
  EXPECT_EQ((*f.callNow(CMD_HOME_ASSISTANT_GET_STATE))["tls"], true);

  // A stored choice outranks the kind of host in both directions: off for a public name here, on
  // for a private address next.
  ASSERT_TRUE(save("pw", true, "mqtt.example.com", false).ok());
  EXPECT_EQ(f.prefs.values[MQTT_TLS_KEY], "0");
  EXPECT_FALSE(handed.back().tls) << "the user turned it off";
  ASSERT_TRUE(save("pw", true, "192.168.1.20", true).ok());
  EXPECT_TRUE(handed.back().tls) << "and on for a private address";

  // Without the stored choice the default is worked out again from the host saved last,
  // 192.168.1.20.
  f.prefs.values.erase(MQTT_TLS_KEY);
  EXPECT_EQ((*f.callNow(CMD_HOME_ASSISTANT_GET_STATE))["tls"], false)
      << "a private address, nothing stored";
  const Json kinds[] = {*f.callNow(CMD_HOME_ASSISTANT_HOST_KIND, {{"host", "127.0.0.1"}}),
                        *f.callNow(CMD_HOME_ASSISTANT_HOST_KIND, {{"host", "10.1.2.3"}}),
                        *f.callNow(CMD_HOME_ASSISTANT_HOST_KIND, {{"host", "mqtt.example.com"}})};
  EXPECT_EQ(kinds[0], (Json{{"kind", "loopback"}}));
  EXPECT_EQ(kinds[1], (Json{{"kind", "private"}}));
  EXPECT_EQ(kinds[2], (Json{{"kind", "public"}}));
}

// "Let Home Assistant start sessions": off unless stored on, handed to the bridge at start and
// at once when changed, without a Save.
TEST_F(HomeAssistantPaneTest, LettingHomeAssistantStartSessionsIsOffUntilTurnedOn) {
  attach();
  EXPECT_EQ(allowed_, std::vector<bool>{false});
  const CommandResult on = f.callNow(CMD_HOME_ASSISTANT_ALLOW_START, {{"allowed", true}});
  ASSERT_TRUE(on.ok()) << on.error();
  EXPECT_EQ((*on)["allowStart"], true);
  EXPECT_EQ(f.prefs.values[MQTT_ALLOW_START_KEY], "1");
  EXPECT_EQ(allowed_, (std::vector<bool>{false, true}));
  EXPECT_EQ(f.payloadsOf(EVENT_HOME_ASSISTANT_STATE).back()["allowStart"], true);
  EXPECT_TRUE(handed.empty()) << "the broker connection is left alone";

  // A second pane over the same stores plays the next start. It shares no memory with the first,
  // so the permission can only come from the preference.
  HomeAssistantPane again(f.prefs, f.secrets, f.log);
  std::vector<bool> seen;
  again.attach([](MqttBrokerSettings) {}, [&](bool a) { seen.push_back(a); });
  EXPECT_EQ(seen, std::vector<bool>{true}) << "kept for the next start";
}

// The marker says that a password exists, but the switch isn't stored as on. Nothing needs the
// password then, and the read counter proves that the marker alone doesn't cause a look-up.
TEST_F(HomeAssistantPaneTest, OffAtStartNeverAsksTheSecretStore) {
  f.prefs.values = {{MQTT_PASSWORD_MARKER_KEY, "1"}};
  attach();
  EXPECT_TRUE(handed.empty());
  EXPECT_EQ(f.secrets.reads, 0);
}

TEST_F(HomeAssistantPaneTest, TheBridgesStatusReachesThePageOncePerChange) {
  // The repeated status is dropped, so three calls give two events.
  pane().statusChanged({HomeAssistantState::Connecting, ""});
  pane().statusChanged({HomeAssistantState::Connecting, ""});
  pane().statusChanged(
      {HomeAssistantState::Failed, "The broker refused the user name or password."});
  const auto states = f.payloadsOf(EVENT_HOME_ASSISTANT_STATE);
  ASSERT_EQ(states.size(), 2u);
  // An empty error text reaches the page as null, not as "".
  EXPECT_EQ(states[0]["status"], (Json{{"state", "connecting"}, {"error", nullptr}}));
  EXPECT_EQ(
      states[1]["status"],
      (Json{{"state", "failed"}, {"error", "The broker refused the user name or password."}}));
  const CommandResult got = f.callNow(CMD_HOME_ASSISTANT_GET_STATE);
  ASSERT_TRUE(got.ok());
  // The last status is kept, so a page that asks later sees what the last event said.
  EXPECT_EQ(*got, states[1]);
}

}  // namespace
}  // namespace trovik::app
