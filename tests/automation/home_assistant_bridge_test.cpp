/*
 * Drives the Home Assistant bridge against a fake broker, a virtual clock and a recording rig, and
 * checks what it publishes, which commands it runs and how it reconnects. The first part is a
 * schema checker: schemaProblems() picks the platform's table, runs checkKeys() over the config,
 * its device block and its availability entries, and returns the problems as text, with an empty
 * list meaning the config fits. The fixture then plays the broker: a test configures the bridge,
 * answers with accept(), fail(), drop() or deliver(), and advances the clock by hand. Results are
 * read from the client's publications, the rig's calls, the log and the notices, so the order of
 * these steps is the scenario itself.
 */
#include "automation/home_assistant_bridge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <regex>
#include <set>

#include "automation/automation_hub.h"
#include "core/command_table.h"
#include "core/virtual_clock.h"
#include "rig/firmware_date.h"
#include "rig/light_modes.h"
#include "tests/automation/fake_mqtt_client.h"
#include "tests/automation/fake_rig_actions.h"
#include "tests/support/fixed_random.h"
#include "tests/support/memory_preference_store.h"
#include "tests/support/recording_logger.h"

using namespace std::chrono_literals;

namespace trovik::automation {
namespace {

// Home Assistant's MQTT discovery schema for the platforms the bridge uses: the keys each
// platform's configuration accepts, with their types, and the keys it needs. Taken from the
// configuration blocks of Home Assistant's documentation pages "MQTT Sensor", "MQTT Binary
// Sensor", "MQTT Number", "MQTT Select", "MQTT Switch" and "MQTT Button"
// (home-assistant.io, source/_integrations/<platform>.mqtt.markdown) and the device block of
// "MQTT discovery". command_topic counts as needed for every platform that takes commands:
// the pages mark it optional for switch and button, where leaving it out makes an entity
// that cannot command the rig.
enum class Type { String, Integer, Number, Boolean, List, Map };

using Keys = std::map<std::string, Type>;

// Keys accepted on every platform, kept apart so that the platform tables list just their own;
// checkKeys() takes both sets. The static is built on first use and the returned reference stays
// valid until the program ends.
const Keys& commonKeys() {
  static const Keys keys{
      {"availability", Type::List},
      {"availability_mode", Type::String},
      {"availability_template", Type::String},
      {"availability_topic", Type::String},
      {"device", Type::Map},
      {"enabled_by_default", Type::Boolean},
      {"encoding", Type::String},
      {"entity_category", Type::String},
      {"icon", Type::String},
      {"json_attributes_template", Type::String},
      {"json_attributes_topic", Type::String},
      {"name", Type::String},
      {"object_id", Type::String},
      {"qos", Type::Integer},
      {"unique_id", Type::String},
  };
  return keys;
}

// checkKeys() sees only the keys a config has, so a key that was left out can be noticed only
// through the separate required set.
struct Platform {
  Keys keys;
  std::set<std::string> required;
};

// The map's key is the component, the second part of a discovery topic. The tables differ in small
// ways that matter: payload_available is known for a sensor or a switch, but on a number or a
// select it is reported as an unknown key.
const std::map<std::string, Platform>& platforms() {
  static const std::map<std::string, Platform> schema{
      {"sensor",
       {{{"device_class", Type::String},
         {"expire_after", Type::Integer},
         {"force_update", Type::Boolean},
         {"last_reset_value_template", Type::String},
         {"payload_available", Type::String},
         {"payload_not_available", Type::String},
         {"state_class", Type::String},
         {"state_topic", Type::String},
         {"unit_of_measurement", Type::String},
         {"value_template", Type::String}},
        {"state_topic"}}},
      {"binary_sensor",
       {{{"device_class", Type::String},
         {"expire_after", Type::Integer},
         {"force_update", Type::Boolean},
         {"off_delay", Type::Integer},
         {"payload_available", Type::String},
         {"payload_not_available", Type::String},
         {"payload_off", Type::String},
         {"payload_on", Type::String},
         {"state_topic", Type::String},
         {"value_template", Type::String}},
        {"state_topic"}}},
      {"number",
       {{{"command_template", Type::String},
         {"command_topic", Type::String},
         {"device_class", Type::String},
         {"max", Type::Number},
         {"min", Type::Number},
         {"mode", Type::String},
         {"optimistic", Type::Boolean},
         {"payload_reset", Type::String},
         {"retain", Type::Boolean},
         {"state_topic", Type::String},
         {"step", Type::Number},
         {"unit_of_measurement", Type::String},
         {"value_template", Type::String}},
        {"command_topic"}}},
      {"select",
       {{{"command_template", Type::String},
         {"command_topic", Type::String},
         {"optimistic", Type::Boolean},
         {"options", Type::List},
         {"retain", Type::Boolean},
         {"state_topic", Type::String},
         {"value_template", Type::String}},
        {"command_topic", "options"}}},
      {"switch",
       {{{"command_topic", Type::String},
         {"device_class", Type::String},
         {"optimistic", Type::Boolean},
         {"payload_available", Type::String},
         {"payload_not_available", Type::String},
         {"payload_off", Type::String},
         {"payload_on", Type::String},
         {"retain", Type::Boolean},
         {"state_off", Type::String},
         {"state_on", Type::String},
         {"state_topic", Type::String},
         {"value_template", Type::String}},
        {"command_topic"}}},
      {"button",
       {{{"command_template", Type::String},
         {"command_topic", Type::String},
         {"device_class", Type::String},
         {"payload_available", Type::String},
         {"payload_not_available", Type::String},
         {"payload_press", Type::String},
         {"retain", Type::Boolean}},
        {"command_topic"}}},
  };
  return schema;
}

// Applies inside the device block only. That a device also needs identifiers or connections is a
// rule across two keys, which schemaProblems() checks itself.
const Keys& deviceKeys() {
  static const Keys keys{
      {"configuration_url", Type::String},
      {"connections", Type::List},
      {"hw_version", Type::String},
      {"identifiers", Type::List},
      {"manufacturer", Type::String},
      {"model", Type::String},
      {"name", Type::String},
      {"suggested_area", Type::String},
      {"sw_version", Type::String},
      {"via_device", Type::String},
  };
  return keys;
}

// The keys of one entry in the availability list. They are checked apart from the config's own
// keys, because "topic" is valid here but not at the top level.
const Keys& availabilityKeys() {
  static const Keys keys{{"payload_available", Type::String},
                         {"payload_not_available", Type::String},
                         {"topic", Type::String},
                         {"value_template", Type::String}};
  return keys;
}

// The device classes the pages list for each platform, as far as the bridge uses them, with
// the units Home Assistant accepts for them.
const std::map<std::string, std::set<std::string>> SENSOR_UNITS{{"temperature", {"°C", "°F", "K"}},
                                                                {"battery", {"%"}}};
// A class that is not in this set is reported even if Home Assistant knows it, so an entity with a
// new class needs its class added here first.
const std::set<std::string> BINARY_SENSOR_CLASSES{"battery", "battery_charging", "heat", "power",
                                                  "running"};

// Integer is stricter than Number: 1 fits both, 1.5 fits Number only, and the text "1" fits
// neither.
bool hasType(const Json& v, Type t) {
  switch (t) {
    case Type::String:
      return v.is_string();
    case Type::Integer:
      return v.is_number_integer();
    case Type::Number:
      return v.is_number();
    case Type::Boolean:
      return v.is_boolean();
    case Type::List:
      return v.is_array();
    case Type::Map:
      return v.is_object();
  }
  return false;
}

// Every way the config breaks the schema, as readable lines ("number: unknown key mode2").
std::vector<std::string> checkKeys(const std::string& where, const Json& object, const Keys& a,
                                   const Keys& b = {}) {
  std::vector<std::string> problems;
  for (const auto& [key, value] : object.items()) {
    // The first set wins and the second is the fallback, empty for the device and availability
    // checks. Since keys points at the map that holds the key, at() below cannot throw.
    const Keys* keys = a.contains(key) ? &a : b.contains(key) ? &b : nullptr;
    if (keys == nullptr)
      problems.push_back(where + ": unknown key " + key);
    else if (!hasType(value, keys->at(key)))
      problems.push_back(where + ": " + key + " has the wrong type");
  }
  return problems;
}

// Collects all the problems instead of stopping at the first, in a fixed order: keys, required
// keys, rules across keys, then rules of one platform. The tests compare the whole list, so moving
// a check changes what they expect. Only an unknown platform returns early, because there is no
// table to check against.
std::vector<std::string> schemaProblems(const std::string& component, const Json& config) {
  std::vector<std::string> problems;
  const auto platform = platforms().find(component);
  if (platform == platforms().end()) return {"unknown platform " + component};
  const auto add = [&](std::vector<std::string> more) {
    problems.insert(problems.end(), more.begin(), more.end());
  };
  add(checkKeys(component, config, commonKeys(), platform->second.keys));
  for (const std::string& key : platform->second.required)
    if (!config.contains(key)) problems.push_back(component + ": missing " + key);
  // Home Assistant attaches an entity to a device only when it has a unique_id, so both are
  // demanded for every component, on top of the platform's required set.
  if (!config.contains("unique_id") || !config.contains("device"))
    problems.push_back(component + ": a device entity needs unique_id and device");
  // Home Assistant treats the list and the single topic as alternatives and rejects a config that
  // has both.
  if (config.contains("availability") && config.contains("availability_topic"))
    problems.push_back(component + ": availability and availability_topic together");
  // A device that is not an object was already reported as a wrong type by checkKeys(), so it is
  // not looked into again.
  if (config.contains("device") && config["device"].is_object()) {
    const Json& device = config["device"];
    add(checkKeys(component + " device", device, deviceKeys()));
    if (!device.contains("identifiers") && !device.contains("connections"))
      problems.push_back(component + ": device without identifiers or connections");
  }
  if (config.contains("availability") && config["availability"].is_array()) {
    for (const Json& entry : config["availability"]) {
      // Each entry must name its topic. An entry without one gets this single line and its other
      // keys are not checked.
      if (!entry.is_object() || !entry.contains("topic"))
        problems.push_back(component + ": availability entry without topic");
      else
        add(checkKeys(component + " availability", entry, availabilityKeys()));
    }
  }
  if (config.contains("availability_mode")) {
    const std::string mode = config.value("availability_mode", "");
    if (mode != "all" && mode != "any" && mode != "latest")
      problems.push_back(component + ": availability_mode " + mode);
  }
  if (component == "sensor" && config.contains("device_class")) {
    // A class without a unit list is a problem of its own, so a new sensor class cannot pass
    // unchecked. A unit that was left out reads as empty text, which fits none of the sets:
    // temperature without a unit is reported just like temperature in %.
    const auto units = SENSOR_UNITS.find(config.value("device_class", ""));
    if (units == SENSOR_UNITS.end())
      problems.push_back("sensor: device_class not checked here");
    else if (!units->second.contains(config.value("unit_of_measurement", "")))
      problems.push_back("sensor: unit does not fit its device_class");
    // The default is a valid class, so a sensor without a state_class passes.
    const std::string stateClass = config.value("state_class", "measurement");
    if (stateClass != "measurement" && stateClass != "total" && stateClass != "total_increasing")
      problems.push_back("sensor: state_class " + stateClass);
  }
  if (component == "binary_sensor" && config.contains("device_class") &&
      !BINARY_SENSOR_CLASSES.contains(config.value("device_class", "")))
    problems.push_back("binary_sensor: device_class not one of the checked classes");
  if (component == "number") {
    // The defaults are the ones Home Assistant itself fills in, so a config is judged as it would
    // take effect: min 100 without a max is compared with 100 and reported, since equal ends are
    // refused too.
    const double min = config.value("min", 1.0);
    const double max = config.value("max", 100.0);
    const double step = config.value("step", 1.0);
    if (!(min < max)) problems.push_back("number: min is not below max");
    if (!(step >= 0.001)) problems.push_back("number: step below 0.001");
  }
  if (component == "select" && config.contains("options")) {
    // Holds the text options seen so far; insert() says false in its second member when the option
    // was there already. It stays empty for an empty list and also for a list without any text, so
    // the latter gets "no options" in addition to the line for each wrong entry.
    std::set<std::string> seen;
    for (const Json& option : config["options"]) {
      if (!option.is_string())
        problems.push_back("select: an option is not text");
      else if (!seen.insert(option.get<std::string>()).second)
        problems.push_back("select: option listed twice");
    }
    if (seen.empty()) problems.push_back("select: no options");
  }
  return problems;
}

// Enabled, with address, port, user and password; tests copy it and change one field. The port is
// not MQTT's usual 1883, so a bridge that ignored the setting would be noticed, and the password
// is a text the log can be searched for.
const MqttBrokerSettings BROKER{true, "broker.lan", 1884, "ha", "s3cret"};

class BridgeTest : public ::testing::Test {
 protected:
  BridgeTest() {
    hub.setNoticeListener(
        [this](const std::optional<std::string>& n) { notices.push_back(n.value_or("<none>")); });
  }

  // accept() calls the bridge's handler directly, so everything it publishes on connecting is
  // recorded by the time this returns. A test that wants the session switch announced in that
  // first round calls setStartAllowed(true) before it.
  void connect() {
    bridge.configure(BROKER);
    client.accept();
  }

  // The discovery configs published so far, by topic (the last of each).
  std::map<std::string, Json> configs() const {
    // Replays the publications in order as a broker would keep them: a later config replaces an
    // earlier one on the same topic, and an empty one erases it.
    std::map<std::string, Json> out;
    for (const auto& p : client.publications) {
      if (!p.topic.starts_with("homeassistant/") || !p.topic.ends_with("/config")) continue;
      // An empty config takes the entity away.
      if (p.payload.empty())
        out.erase(p.topic);
      else
        out[p.topic] = Json::parse(p.payload);
    }
    return out;
  }
  // Counts each publication, repeats and emptied configs included, where configs() would show the
  // same entities once. That is how a test sees a second round of announcements.
  std::size_t configCount() const {
    std::size_t n = 0;
    for (const auto& p : client.publications)
      if (p.topic.starts_with("homeassistant/")) ++n;
    return n;
  }
  // Gives a JSON null when no state was published yet.
  Json lastState() const {
    const auto states = client.published(bridge.stateTopic());
    return states.empty() ? Json() : Json::parse(states.back().payload);
  }

  // Time moves only through advance(), so waits of minutes cost nothing and a timer can be checked
  // to the millisecond.
  VirtualClock clock;
  CommandTable table;
  testing::MemoryPreferenceStore prefs;
  testing::FixedRandom random;
  testing::RecordingLogger log;
  AutomationFlags flags{prefs};
  testing::FakeCommandContext context;
  // Before the hub, whose notice listener writes it until the hub is gone.
  std::vector<std::string> notices;
  AutomationHub hub{clock, table, prefs, random, log, flags, context};
  testing::FakeMqttClient client;
  // The node id is part of every topic the tests spell out, and the version comes back as the
  // device's sw_version.
  HomeAssistantBridge bridge{clock, client, log, hub, random, {"trovik_0a0b0c0d", "1.4.0"}};
};

TEST_F(BridgeTest, StaysOffWithoutTrafficUntilEnabled) {
  EXPECT_EQ(bridge.status().state, HomeAssistantState::Off);
  MqttBrokerSettings disabled = BROKER;
  disabled.enabled = false;
  bridge.configure(disabled);
  // Long enough for any retry of the backoff to come due, so a timer started in spite of the
  // setting would show up as a connect.
  clock.advance(10min);
  EXPECT_TRUE(client.connects.empty());
  EXPECT_EQ(client.disconnects, 0);
  EXPECT_EQ(bridge.status().state, HomeAssistantState::Off);
}

// The last will is handed over with the connect options because the broker has to know it before
// the connection can be lost. It uses the same topic as the "online" message and is retained, so
// the broker's kept value turns to "offline" if the program vanishes.
TEST_F(BridgeTest, ConnectsWithTheSettingsAndALastWill) {
  std::vector<HomeAssistantStatus> seen;
  const Subscription s =
      bridge.onStatusChanged([&](const HomeAssistantStatus& st) { seen.push_back(st); });
  bridge.configure(BROKER);
  ASSERT_EQ(client.connects.size(), 1u);
  const MqttConnectOptions& o = client.connects[0];
  EXPECT_EQ(o.host, "broker.lan");
  EXPECT_EQ(o.port, 1884);
  EXPECT_EQ(o.user, "ha");
  EXPECT_EQ(o.password, "s3cret");
  EXPECT_TRUE(o.clientId.starts_with("trovik-trovik_0a0b0c0d-")) << o.clientId;
  ASSERT_TRUE(o.will.has_value());
  EXPECT_EQ(o.will->topic, "trovik/trovik_0a0b0c0d/availability");
  EXPECT_EQ(o.will->payload, "offline");
  EXPECT_TRUE(o.will->retain);
  EXPECT_EQ(bridge.status().state, HomeAssistantState::Connecting);

  client.accept();
  EXPECT_EQ(bridge.status().state, HomeAssistantState::Connected);
  // Exactly two changes, Connecting and then Connected; a repeated or extra status would change
  // the count.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].state, HomeAssistantState::Connected);
  EXPECT_EQ(client.subscriptions,
            (std::vector<std::string>{"trovik/trovik_0a0b0c0d/set/+", "homeassistant/status"}));
  // Only the command topic is asked for without kept messages. The status topic still delivers
  // what the broker holds.
  EXPECT_EQ(client.withoutRetained, std::vector<std::string>{"trovik/trovik_0a0b0c0d/set/+"})
      << "commands kept on the broker are not asked for";
  const auto online = client.published("trovik/trovik_0a0b0c0d/availability");
  ASSERT_EQ(online.size(), 1u);
  EXPECT_EQ(online[0].payload, "online");
  EXPECT_TRUE(online[0].retain);
  for (const std::string& line : log.lines)
    EXPECT_EQ(line.find("s3cret"), std::string::npos) << "the password is never logged";
}

// Starting has to be allowed before connecting. Otherwise the bridge publishes an empty config for
// the session switch, which the check for empty payloads below would stop at.
TEST_F(BridgeTest, DiscoveryConfigsFollowHomeAssistantsSchema) {
  bridge.setStartAllowed(true);
  connect();
  const std::map<std::string, Json> all = configs();
  const std::set<std::string> expected{
      "homeassistant/sensor/trovik_0a0b0c0d/temperature/config",
      "homeassistant/sensor/trovik_0a0b0c0d/battery/config",
      "homeassistant/binary_sensor/trovik_0a0b0c0d/charging/config",
      "homeassistant/binary_sensor/trovik_0a0b0c0d/heating/config",
      "homeassistant/number/trovik_0a0b0c0d/target_temp/config",
      "homeassistant/number/trovik_0a0b0c0d/brightness/config",
      "homeassistant/select/trovik_0a0b0c0d/heat_mode/config",
      "homeassistant/select/trovik_0a0b0c0d/profile/config",
      "homeassistant/select/trovik_0a0b0c0d/light_mode/config",
      "homeassistant/switch/trovik_0a0b0c0d/session/config",
      "homeassistant/button/trovik_0a0b0c0d/add_time/config",
  };
  std::set<std::string> topics;
  for (const auto& [topic, config] : all) topics.insert(topic);
  EXPECT_EQ(topics, expected);

  // Discovery topics have the form prefix, component, node, object, "config", and the two ids may
  // hold only letters, digits, _ and -. The captured component picks the schema for the payload.
  const std::regex topicShape("homeassistant/([a-z_]+)/[A-Za-z0-9_-]+/[A-Za-z0-9_-]+/config");
  std::set<std::string> uniqueIds;
  // Walks the raw publications rather than configs(), which does not keep the retain flag.
  // Retained configs let a Home Assistant that starts later still find the rig.
  for (const auto& p : client.publications) {
    if (!p.topic.starts_with("homeassistant/")) continue;
    EXPECT_TRUE(p.retain) << p.topic;
    ASSERT_FALSE(p.payload.empty()) << p.topic;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(p.topic, m, topicShape)) << p.topic;
    const Json config = Json::parse(p.payload);
    EXPECT_EQ(schemaProblems(m[1], config), std::vector<std::string>{}) << p.topic;
    // insert() fails on an id already used by another entity; Home Assistant would ignore the
    // second one.
    EXPECT_TRUE(uniqueIds.insert(config.value("unique_id", "")).second) << p.topic;
    EXPECT_EQ(config["device"]["sw_version"], "1.4.0");
    if (config.contains("command_topic")) {
      EXPECT_TRUE(
          config["command_topic"].get<std::string>().starts_with("trovik/trovik_0a0b0c0d/set/"));
    }
  }

  const Json& target = all.at("homeassistant/number/trovik_0a0b0c0d/target_temp/config");
  EXPECT_EQ(target["min"], 300);
  EXPECT_EQ(target["max"], 650);
  EXPECT_EQ(target["unit_of_measurement"], "°F");
  const Json& brightness = all.at("homeassistant/number/trovik_0a0b0c0d/brightness/config");
  EXPECT_EQ(brightness["min"], 0);
  EXPECT_EQ(brightness["max"], 100);
  const Json& modes = all.at("homeassistant/select/trovik_0a0b0c0d/heat_mode/config");
  EXPECT_EQ(modes["options"],
            Json::parse(R"(["steady","ascent","descent","valley","hill","custom"])"));
  const Json& lights = all.at("homeassistant/select/trovik_0a0b0c0d/light_mode/config");
  // Every light mode in the table is offered, whatever the rig's firmware. The size is asserted
  // first so that the index below is valid.
  ASSERT_EQ(lights["options"].size(), rig::LIGHT_MODES.size());
  EXPECT_EQ(lights["options"][0], std::string(rig::LIGHT_MODES[0].name));
}

// The schema check itself catches what it is there for.
TEST(DiscoverySchema, FindsBrokenConfigs) {
  const Json device = Json::parse(R"({"identifiers":["x"]})");
  Json number = Json::object();
  number["unique_id"] = "x_n";
  number["device"] = device;
  number["min"] = 5;
  number["max"] = 1;
  number["colour"] = "red";
  // One line for each broken rule, in the order schemaProblems() checks them. unique_id and device
  // are set so that they add no lines of their own.
  EXPECT_EQ(schemaProblems("number", number),
            (std::vector<std::string>{"number: unknown key colour", "number: missing command_topic",
                                      "number: min is not below max"}));
  Json select = Json::object();
  select["unique_id"] = "x_s";
  select["device"] = device;
  select["command_topic"] = "t";
  select["options"] = Json::array();
  EXPECT_EQ(schemaProblems("select", select), std::vector<std::string>{"select: no options"});
  Json sensor = Json::object();
  sensor["unique_id"] = "x_t";
  sensor["device"] = device;
  sensor["state_topic"] = "t";
  sensor["device_class"] = "temperature";
  sensor["unit_of_measurement"] = "%";
  // A digit in quotes is text, so this is a wrong type although 1 would be accepted.
  sensor["qos"] = "1";
  EXPECT_EQ(schemaProblems("sensor", sensor),
            (std::vector<std::string>{"sensor: qos has the wrong type",
                                      "sensor: unit does not fit its device_class"}));
}

// Connecting sends the state once. After that the bridge looks again every 250 ms and publishes
// only a difference: the full second below passes four such checks in silence, and the new
// temperature goes out on the next one, not a millisecond sooner.
TEST_F(BridgeTest, StateGoesOutOnChangeOnly) {
  context.rigState.temperature = 380;
  connect();
  ASSERT_EQ(client.published(bridge.stateTopic()).size(), 1u);
  EXPECT_EQ(lastState(), hub.statusSnapshot()) << "the status snapshot as it stands";
  // A retained state would be handed to later subscribers as if it were a current reading.
  EXPECT_FALSE(client.published(bridge.stateTopic())[0].retain);

  clock.advance(1s);
  EXPECT_EQ(client.published(bridge.stateTopic()).size(), 1u) << "nothing changed";

  context.rigState.temperature = 385;
  clock.advance(249ms);
  EXPECT_EQ(client.published(bridge.stateTopic()).size(), 1u);
  clock.advance(1ms);
  ASSERT_EQ(client.published(bridge.stateTopic()).size(), 2u);
  EXPECT_EQ(lastState()["temperature"], 385);
}

// One command from Home Assistant: the last part of its topic, its payload, whether the rig is
// heating when it arrives, the one rig action expected and the first notice shown to the user.
struct CommandCase {
  const char* entity;
  const char* payload;
  bool heating;
  const char* call;
  const char* notice;
};

TEST_F(BridgeTest, CommandsRunThroughTheCommandSet) {
  std::optional<int> date = rig::linkFirmwareDate(context.rigState);
  // Takes the first light mode this firmware has instead of naming one, so the test does not
  // depend on the table's contents.
  const rig::LightMode* light = nullptr;
  for (const rig::LightMode& m : rig::LIGHT_MODES)
    if (!light && rig::isLightModeAvailable(m, date)) light = &m;
  ASSERT_NE(light, nullptr);
  const std::string lightName(light->name);
  const std::string lightCall = "setLightMode(" + std::to_string(light->value) + ")";
  const std::string lightNotice = "Home Assistant set the light to " + lightName;

  // The light row borrows its text from the three strings above, which must stay alive and
  // unchanged while the table is in use. The rows also show the translation: "Profile 3" becomes
  // 3, "ascent" becomes 177 and "455.0" becomes 455.
  const CommandCase cases[] = {
      {"target_temp", "420", false, "setTemperature(420)", "Home Assistant set to 420°F"},
      {"target_temp", "455.0", false, "setTemperature(455)", "Home Assistant set to 455°F"},
      {"profile", "Profile 3", false, "setProfile(3)", "Home Assistant switched to profile 3"},
      {"heat_mode", "ascent", false, "setHeatMode(177)", "Home Assistant set mode to ascent"},
      {"session", "ON", false, "startHeat()", "Home Assistant started a session"},
      {"session", "OFF", true, "stopHeat()", "Home Assistant stopped the session"},
      {"add_time", "PRESS", true, "addTime()", "Home Assistant added 10s"},
      {"light_mode", lightName.c_str(), false, lightCall.c_str(), lightNotice.c_str()},
      {"brightness", "55", false, "setBrightness(55)", "Home Assistant set brightness to 55%"},
  };
  bridge.setStartAllowed(true);
  connect();
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(std::string(c.entity) + " " + c.payload);
    context.rig.calls.clear();
    notices.clear();
    // Set for each row because the command set looks at it: a new target is refused while heating,
    // and stopping needs a session. The countdown and the extensions below give add_time a session
    // it can extend.
    context.rigState.heating = c.heating;
    context.rigState.countdown = 30;
    context.rigState.maxExtensions = 3;
    client.deliver(bridge.commandTopic(c.entity), c.payload);
    // The whole list is compared, so a second action alongside the right one fails too.
    EXPECT_EQ(context.rig.calls, std::vector<std::string>{c.call});
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices.front(), c.notice);
  }
}

TEST_F(BridgeTest, MalformedCommandsAreLoggedAndIgnored) {
  connect();
  // Payloads are std::string because one of them is a single NUL character, which a plain literal
  // would cut to empty text. The numbers fail for different reasons: "4e999" exceeds a double and
  // "420 " has a trailing space. "press" and "TOGGLE" show that words must match exactly,
  // including their case.
  const std::pair<const char*, std::string> cases[] = {
      {"target_temp", "hot"},
      {"target_temp", ""},
      {"target_temp", "4e999"},
      {"target_temp", "420 "},
      {"brightness", "{}"},
      {"profile", "Profile 9"},
      {"profile", "0"},
      {"session", "TOGGLE"},
      {"add_time", "press"},
      {"heat_mode", std::string(500, 'a')},
      {"light_mode", std::string("\0", 1)},
  };
  for (const auto& [entity, payload] : cases) {
    log.lines.clear();
    client.deliver(bridge.commandTopic(entity), payload);
    EXPECT_TRUE(context.rig.calls.empty()) << entity << " " << payload;
    // Light mode names are judged by the command set, not by the bridge's own parsing, so no
    // malformed line is expected for them; it is enough that nothing reached the rig.
    if (std::string(entity) != "light_mode") {
      EXPECT_TRUE(
          log.contains(std::string("[Home Assistant] ignored a malformed command for ") + entity))
          << entity << " " << payload;
    }
  }
  log.lines.clear();
  // An entity the bridge does not have gets its own log line, unlike a bad payload for one it has.
  // A topic of another node, below, must not reach the rig either.
  client.deliver(bridge.commandTopic("self_destruct"), "ON");
  EXPECT_TRUE(log.contains("[Home Assistant] ignored a command for an unknown entity"));
  client.deliver("trovik/other_node/set/session", "ON");
  EXPECT_TRUE(context.rig.calls.empty());
}

// These payloads are well formed, so they get past the bridge and are turned down by the command
// set, whose text goes into the log.
TEST_F(BridgeTest, RefusalsAreLoggedWithTheCommandSetsText) {
  connect();
  context.rigState.heating = true;
  client.deliver(bridge.commandTopic("target_temp"), "420");
  EXPECT_TRUE(
      log.contains(std::string("[Home Assistant] set_temperature refused: ") + HEATING_LOCK_TEXT));
  // Brightness is not pulled into range: 101 is refused, whereas a target temperature above its
  // range is run as the nearest end.
  client.deliver(bridge.commandTopic("brightness"), "101");
  EXPECT_TRUE(log.contains(
      "[Home Assistant] set_brightness refused: value must be a whole number from 0 to 100"));
  client.deliver(bridge.commandTopic("light_mode"), "Not A Mode");
  ASSERT_FALSE(log.lines.empty());
  // Only the start is compared, as more text may follow the sentence.
  EXPECT_TRUE(log.lines.back().starts_with(
      "[Home Assistant] set_light_mode refused: Unknown light mode for this rig."));
  EXPECT_TRUE(context.rig.calls.empty());
}

// Each failed attempt waits twice as long as the one before, up to a minute; a refused login
// is no exception.
TEST_F(BridgeTest, RetriesBackOffAndBadCredentialsShowWhy) {
  bridge.configure(BROKER);
  client.fail(MqttErrorKind::BadCredentials, "The broker refused the user name or password.");
  EXPECT_EQ(bridge.status().state, HomeAssistantState::Failed);
  EXPECT_EQ(bridge.status().error, "The broker refused the user name or password.");

  // The wait doubles from 1 s to 32 s; the next step would be 64 s and is capped at 60 s, where it
  // stays.
  const std::chrono::milliseconds waits[] = {1s, 2s, 4s, 8s, 16s, 32s, 60s, 60s};
  for (const auto wait : waits) {
    const std::size_t before = client.connects.size();
    // Stopping 1 ms short and then adding it pins the wait from both sides: neither early nor
    // late.
    clock.advance(wait - 1ms);
    EXPECT_EQ(client.connects.size(), before) << "not before " << wait.count() << " ms";
    clock.advance(1ms);
    ASSERT_EQ(client.connects.size(), before + 1) << "after " << wait.count() << " ms";
    client.fail(MqttErrorKind::BadCredentials, "The broker refused the user name or password.");
    EXPECT_EQ(bridge.status().state, HomeAssistantState::Failed) << "no flicker while retrying";
  }
}

TEST_F(BridgeTest, ABrokerRestartIsSurvivedWithConfigsPublishedAgain) {
  connect();
  const std::size_t firstConfigs = configCount();
  // The connection has to hold for a while before a loss counts as new trouble. After these two
  // minutes the next wait is 1 s again.
  clock.advance(2min);
  client.drop();
  EXPECT_EQ(bridge.status().state, HomeAssistantState::Connecting);
  EXPECT_EQ(client.connects.size(), 1u);
  clock.advance(1s);
  ASSERT_EQ(client.connects.size(), 2u) << "a connection that held starts the backoff over";
  client.fail(MqttErrorKind::Unreachable, "Can't reach the broker at broker.lan:1884.");
  EXPECT_EQ(bridge.status().error, "Can't reach the broker at broker.lan:1884.");
  // The failed attempt above was the first since the backoff started over, so the wait is now 2 s.
  clock.advance(2s);
  ASSERT_EQ(client.connects.size(), 3u);
  client.accept();
  EXPECT_EQ(bridge.status().state, HomeAssistantState::Connected);
  // A broker that restarted may have lost what it kept, so all the configs, "online" and the state
  // go out again although none of them changed.
  EXPECT_EQ(configCount(), 2 * firstConfigs);
  EXPECT_EQ(client.published(bridge.availabilityTopic()).size(), 2u);
  EXPECT_EQ(client.published(bridge.stateTopic()).size(), 2u) << "state again at once";

  // A connection that drops at once does not start the backoff over.
  client.drop();
  // The waits so far were 1 s and 2 s. The connection just accepted lasted no time on the virtual
  // clock, so the count goes on and the next wait is 4 s.
  clock.advance(3999ms);
  EXPECT_EQ(client.connects.size(), 3u);
  clock.advance(1ms);
  EXPECT_EQ(client.connects.size(), 4u);
}

// Home Assistant announces itself on this topic. Its "offline" calls for nothing, while "online"
// brings the configs and then the state again, even though the rig's state is the same as before.
TEST_F(BridgeTest, HomeAssistantComingOnlineGetsTheConfigsAgain) {
  connect();
  const std::size_t firstConfigs = configCount();
  client.deliver("homeassistant/status", "offline");
  EXPECT_EQ(configCount(), firstConfigs);
  client.deliver("homeassistant/status", "online");
  EXPECT_EQ(configCount(), 2 * firstConfigs);
  EXPECT_EQ(client.published(bridge.stateTopic()).size(), 2u);
}

// The bridge has to say "offline" itself, because a broker discards the last will after an orderly
// disconnect. It must also come first: the fake client, like a real one, publishes nothing once
// disconnected.
TEST_F(BridgeTest, DisablingSaysOfflineThenDisconnects) {
  connect();
  MqttBrokerSettings off = BROKER;
  off.enabled = false;
  bridge.configure(off);
  const auto availability = client.published(bridge.availabilityTopic());
  ASSERT_EQ(availability.size(), 2u);
  EXPECT_EQ(availability[1].payload, "offline");
  EXPECT_TRUE(availability[1].retain);
  EXPECT_EQ(client.disconnects, 1);
  EXPECT_FALSE(client.connected);
  EXPECT_EQ(bridge.status().state, HomeAssistantState::Off);
  const std::size_t published = client.publications.size();
  // No retry may be left over from the connection that was just closed.
  clock.advance(10min);
  EXPECT_EQ(client.connects.size(), 1u);
  EXPECT_EQ(client.publications.size(), published);
}

// The count of connects tells the story: one from configure(), one from the retry after 1 s, and
// the third straight from the changed address while a 2 s wait was still running.
TEST_F(BridgeTest, NewSettingsReconnectAtOnce) {
  bridge.configure(BROKER);
  client.fail(MqttErrorKind::Unreachable, "Can't reach the broker at broker.lan:1884.");
  clock.advance(1s);
  client.fail(MqttErrorKind::Unreachable, "Can't reach the broker at broker.lan:1884.");
  MqttBrokerSettings other = BROKER;
  other.host = "10.0.0.2";
  bridge.configure(other);
  ASSERT_EQ(client.connects.size(), 3u) << "at once, not after the 2 s the backoff was at";
  EXPECT_EQ(client.connects[2].host, "10.0.0.2");
  EXPECT_EQ(bridge.status().state, HomeAssistantState::Connecting);
  client.fail(MqttErrorKind::Unreachable, "Can't reach the broker at 10.0.0.2:1884.");
  clock.advance(1s);
  EXPECT_EQ(client.connects.size(), 4u) << "the backoff started over";

  // Saving unchanged settings means "try now" after a failure, so it skips the wait. Once
  // connected, the same call must leave the working connection alone.
  bridge.configure(other);
  EXPECT_EQ(client.connects.size(), 5u) << "after a failure the same settings try again at once";
  client.accept();
  bridge.configure(other);
  EXPECT_EQ(client.connects.size(), 5u) << "the same settings change nothing while connected";
  EXPECT_EQ(bridge.status().state, HomeAssistantState::Connected);
}

// The bridge finds this error itself, before using the client. Retrying could not help until the
// settings change, so no attempt follows even after five minutes.
TEST_F(BridgeTest, AnEmptyAddressIsAnErrorWithoutTraffic) {
  MqttBrokerSettings noHost = BROKER;
  noHost.host.clear();
  bridge.configure(noHost);
  EXPECT_EQ(bridge.status().state, HomeAssistantState::Failed);
  EXPECT_EQ(bridge.status().error, "Enter the broker's address.");
  clock.advance(5min);
  EXPECT_TRUE(client.connects.empty());
}

// A copy of the configuration folder on another computer has the same node id; its client id
// must differ, or the broker would throw one program off whenever the other connects.
TEST_F(BridgeTest, TheClientIdIsNewAtEveryStart) {
  // A different seed stands for the second computer: both bridges have the same node id, so only
  // the random part can tell their client ids apart.
  testing::FixedRandom otherRandom(0x40);
  testing::FakeMqttClient otherClient;
  HomeAssistantBridge other{clock, otherClient, log, hub, otherRandom, {"trovik_0a0b0c0d", "1"}};
  bridge.configure(BROKER);
  other.configure(BROKER);
  ASSERT_EQ(client.connects.size(), 1u);
  ASSERT_EQ(otherClient.connects.size(), 1u);
  const std::regex shape("trovik-trovik_0a0b0c0d-[0-9a-f]{8}");
  EXPECT_TRUE(std::regex_match(client.connects[0].clientId, shape)) << client.connects[0].clientId;
  EXPECT_TRUE(std::regex_match(otherClient.connects[0].clientId, shape));
  EXPECT_NE(client.connects[0].clientId, otherClient.connects[0].clientId);
  client.drop();
  clock.advance(1s);
  ASSERT_EQ(client.connects.size(), 2u);
  // Within one run the id must not change, so that the broker sees the same client coming back
  // after a lost connection.
  EXPECT_EQ(client.connects[1].clientId, client.connects[0].clientId) << "kept while it runs";
}

// A command kept on the broker (retained) would run at every connect: after a restart of the
// program, a reconnect, a Save or a broker restart. It never runs, and is logged once.
TEST_F(BridgeTest, RetainedCommandsNeverRun) {
  bridge.setStartAllowed(true);
  connect();
  const std::string retainedLine =
      "[Home Assistant] ignored a command kept on the broker (retained) for session; clear it "
      "there";
  // The third argument marks the message as one the broker had stored, which is the only
  // difference from the command that does run at the end of this test.
  client.deliver(bridge.commandTopic("session"), "ON", true);
  client.deliver(bridge.commandTopic("target_temp"), "500", true);
  EXPECT_TRUE(context.rig.calls.empty());
  EXPECT_TRUE(log.contains(retainedLine));

  clock.advance(2min);
  client.drop();
  clock.advance(1s);
  client.accept();
  client.deliver(bridge.commandTopic("session"), "ON", true);
  EXPECT_TRUE(context.rig.calls.empty()) << "nor after a reconnect";
  // Counts lines equal to the full text, so the repeat after the reconnect must have been ignored
  // without a second line.
  EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), retainedLine), 1);

  client.deliver(bridge.commandTopic("session"), "ON");
  EXPECT_EQ(context.rig.calls, std::vector<std::string>{"startHeat()"}) << "one published now runs";
}

// Starting a session from Home Assistant is the user's choice, off until made; stopping one
// always works.
TEST_F(BridgeTest, StartingASessionNeedsTheUsersLeave) {
  const std::string switchTopic = "homeassistant/switch/trovik_0a0b0c0d/session/config";
  // No call to setStartAllowed() comes first, so this shows the default.
  connect();
  EXPECT_FALSE(configs().contains(switchTopic)) << "no session switch is announced";
  // An empty retained payload clears a config on the broker. It is sent although this run
  // announced no switch, because an earlier run may have left one there.
  const auto removals = client.published(switchTopic);
  ASSERT_EQ(removals.size(), 1u);
  EXPECT_EQ(removals[0].payload, "") << "one announced before is taken away";
  EXPECT_TRUE(removals[0].retain);

  client.deliver(bridge.commandTopic("session"), "ON");
  EXPECT_TRUE(context.rig.calls.empty());
  EXPECT_TRUE(
      log.contains("[Home Assistant] refused to start a session: \"Let Home Assistant "
                   "start sessions\" is off"));
  // Gives the stop command a session to end; the permission is still off at this point.
  context.rigState.heating = true;
  client.deliver(bridge.commandTopic("session"), "OFF");
  EXPECT_EQ(context.rig.calls, std::vector<std::string>{"stopHeat()"});

  context.rig.calls.clear();
  context.rigState.heating = false;
  // Takes effect on the open connection, without a reconnect.
  bridge.setStartAllowed(true);
  ASSERT_TRUE(configs().contains(switchTopic)) << "announced at once";
  EXPECT_EQ(configs().at(switchTopic)["command_topic"], bridge.commandTopic("session"));
  client.deliver(bridge.commandTopic("session"), "ON");
  EXPECT_EQ(context.rig.calls, std::vector<std::string>{"startHeat()"});

  bridge.setStartAllowed(false);
  EXPECT_FALSE(configs().contains(switchTopic)) << "taken away at once";
}

// Turned off in Settings, the rig leaves Home Assistant: every entity's config is emptied
// before the device goes offline.
TEST_F(BridgeTest, TurningOffTakesTheDeviceOutOfHomeAssistant) {
  bridge.setStartAllowed(true);
  connect();
  const std::size_t before = client.publications.size();
  MqttBrokerSettings off = BROKER;
  off.enabled = false;
  bridge.configure(off);
  std::vector<testing::FakeMqttClient::Publication> after(client.publications.begin() + before,
                                                          client.publications.end());
  // The eleven entities' configs, then the availability message. The loop below stops one short to
  // leave that last one out.
  ASSERT_EQ(after.size(), 12u);
  std::set<std::string> emptied;
  for (std::size_t i = 0; i + 1 < after.size(); ++i) {
    EXPECT_EQ(after[i].payload, "") << after[i].topic;
    EXPECT_TRUE(after[i].retain);
    emptied.insert(after[i].topic);
  }
  // Every config topic ever published, whether announced or emptied. If turning off left one
  // entity in place, its topic would be here but not among the emptied ones.
  std::set<std::string> announced;
  for (const auto& p : client.publications)
    if (p.topic.ends_with("/config")) announced.insert(p.topic);
  EXPECT_EQ(emptied, announced);
  // The removals have to go out before this message and the disconnect, since nothing can be
  // published afterwards.
  EXPECT_EQ(after.back().topic, bridge.availabilityTopic());
  EXPECT_EQ(after.back().payload, "offline");
  EXPECT_TRUE(configs().empty());
}

// Python's repr of a float, as Home Assistant writes a number's command: integral values as
// integers ("302"), others in their shortest form ("307.40000000000003").
std::string homeAssistantPayload(double value) {
  // Whole values take the integer path: 150 °C gives 302. The cast needs a value that fits a long
  // long, which the temperatures used here do.
  if (value == std::floor(value)) return std::to_string(static_cast<long long>(value));
  std::array<char, 32> text{};
  // to_chars without a precision writes the shortest text that reads back as the same double. 153
  // °C gives 307.40000000000003, and 32 characters are enough for any double in this form.
  const auto [end, ec] = std::to_chars(text.data(), text.data() + text.size(), value);
  return std::string(text.data(), end);
}

// Home Assistant shows the target in °C to a user who works in °C and converts the chosen
// value back with °F = °C × 1.8 + 32: every value it can send runs as the nearest whole °F.
TEST_F(BridgeTest, ATargetChosenInCelsiusRunsAsTheNearestWholeFahrenheit) {
  // Each row is a payload and the whole °F expected for it. For whole °C the expected value is
  // worked out in integers: (9c + 160) / 5 is the exact °F, and adding 2 before the division
  // rounds to the nearest, as fifths never fall on a half. For 153 °C that is 1539 / 5 = 307, for
  // 307.4 °F.
  std::vector<std::pair<std::string, int>> rows;
  // The box: every whole °C in the target's range (149 °C to 343 °C).
  for (int c = 149; c <= 343; ++c)
    rows.emplace_back(homeAssistantPayload(c * 1.8 + 32.0), (9 * c + 160 + 2) / 5);
  // The slider: Home Assistant's minimum in °C (300 °F) and steps of 5 from there, and its
  // maximum (650 °F).
  const double minC = (300.0 - 32.0) / 1.8;
  // 5 °C are exactly 9 °F, so the expected values stay whole: 300, 309 and so on. The last step is
  // k = 38 with 642 °F; the next would lie above the maximum of about 343.3 °C.
  for (int k = 0; minC + 5.0 * k < 343.4; ++k)
    rows.emplace_back(homeAssistantPayload((minC + 5.0 * k) * 1.8 + 32.0), 300 + 9 * k);
  // Converting there and back may miss 650 in the last digits, and the result must still run as
  // 650 instead of being refused.
  rows.emplace_back(homeAssistantPayload(((650.0 - 32.0) / 1.8) * 1.8 + 32.0), 650);
  // Out of range: the nearest end.
  rows.insert(rows.end(), {{"299.99999999999994", 300},
                           {"250", 300},
                           {"-40", 300},
                           {"650.4", 650},
                           {"1000", 650},
                           {"1e300", 650}});
  connect();
  // Values past the ends run as 300 or 650. For 1e300 this means the range has to be applied
  // before the conversion to int, which could not hold it.
  for (const auto& [payload, expected] : rows) {
    SCOPED_TRACE(payload);
    context.rig.calls.clear();
    client.deliver(bridge.commandTopic("target_temp"), payload);
    EXPECT_EQ(context.rig.calls,
              std::vector<std::string>{"setTemperature(" + std::to_string(expected) + ")"});
  }
  // Confirms that out-of-range targets were adjusted by the bridge and did not come back from the
  // command set as refusals.
  EXPECT_FALSE(log.contains("refused")) << log.lines.back();
}

TEST(HomeAssistantNodeId, IsMadeOnceAndKept) {
  testing::MemoryPreferenceStore prefs;
  testing::FixedRandom random(0xa0);
  EXPECT_EQ(homeAssistantNodeId(prefs, random), "trovik_a0a1a2a3");
  // The second call reads the stored id and draws no random bytes. The last check relies on that:
  // its new id starts at a4, right after the four bytes of the first.
  EXPECT_EQ(homeAssistantNodeId(prefs, random), "trovik_a0a1a2a3");
  // A slash separates levels in an MQTT topic, and + and # are wildcards, so a stored id with them
  // would break every topic built from it. It is replaced by a new id, not repaired.
  prefs.set(HOME_ASSISTANT_NODE_KEY, "bad/id+#");
  EXPECT_EQ(homeAssistantNodeId(prefs, random), "trovik_a4a5a6a7") << "a topic-breaking id";
}

}  // namespace
}  // namespace trovik::automation
