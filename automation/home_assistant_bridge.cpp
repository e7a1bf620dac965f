#include "automation/home_assistant_bridge.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>

#include "automation/automation_hub.h"
#include "automation/status_snapshot.h"
#include "rig/light_modes.h"

namespace trovik::automation {
namespace {

constexpr const char* LOG = "[Home Assistant] ";
constexpr const char* ONLINE = "online";
constexpr const char* OFFLINE = "offline";
constexpr const char* HOME_ASSISTANT_STATUS_TOPIC = "homeassistant/status";
// Commands are a word or a number; anything longer is not one of ours.
constexpr std::size_t LONGEST_COMMAND = 64;

bool isNodeId(std::string_view id) {
  return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
  });
}

// A plain decimal number ("420", "420.0", "-3.5"), as Home Assistant's number entity sends.
std::optional<double> parseNumber(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

// 420.0 goes to the command set as 420, which it reads as a whole number either way.
Json numberJson(double value) {
  if (value == std::floor(value) && std::abs(value) < 1e9) return Json(static_cast<int>(value));
  return Json(value);
}

// Home Assistant shows the target in the user's unit and converts the choice back, so a user
// in °C sends fractional °F ("307.4"): the nearest whole °F in the target's range.
int targetFahrenheit(double value) {
  const double clamped = std::clamp(value, double{HomeAssistantBridge::MIN_TARGET_F},
                                    double{HomeAssistantBridge::MAX_TARGET_F});
  return static_cast<int>(std::lround(clamped));
}

struct Command {
  std::string action;
  Json args = Json::object();
};

// What a command payload on an entity's command topic asks for; none when it is malformed.
std::optional<Command> parseCommand(const std::string& entity, const std::string& payload) {
  if (payload.empty() || payload.size() > LONGEST_COMMAND) return std::nullopt;
  const auto withArg = [](const char* action, const char* name, Json value) {
    Command c{action};
    c.args[name] = std::move(value);
    return c;
  };
  if (entity == "target_temp" || entity == "brightness") {
    const std::optional<double> value = parseNumber(payload);
    if (!value) return std::nullopt;
    return entity == "target_temp" ? withArg("set_temperature", "temp", targetFahrenheit(*value))
                                   : withArg("set_brightness", "value", numberJson(*value));
  }
  if (entity == "profile") {
    constexpr std::string_view prefix = "Profile ";
    std::string_view digits = payload;
    if (digits.starts_with(prefix)) digits.remove_prefix(prefix.size());
    if (digits.size() != 1 || digits[0] < '1' || digits[0] > '5') return std::nullopt;
    return withArg("set_profile", "profile", Json(digits[0] - '0'));
  }
  if (entity == "heat_mode") return withArg("set_mode", "mode", Json(payload));
  if (entity == "light_mode") return withArg("set_light_mode", "mode", Json(payload));
  if (entity == "session") {
    if (payload == "ON") return Command{"start"};
    if (payload == "OFF") return Command{"stop"};
    return std::nullopt;
  }
  if (entity == "add_time" && payload == "PRESS") return Command{"add_time"};
  return std::nullopt;
}

// Eight hex digits from four random bytes.
std::string hexOf(RandomSource& random) {
  std::array<std::uint8_t, 4> bytes{};
  random.fill(bytes);
  std::string hex;
  for (const std::uint8_t b : bytes) {
    std::array<char, 3> digits{};
    std::snprintf(digits.data(), digits.size(), "%02x", b);
    hex += digits.data();
  }
  return hex;
}

// Every entity the device may announce: component and entity.
constexpr std::array<std::pair<std::string_view, std::string_view>, 11> ANNOUNCED{{
    {"sensor", "temperature"},
    {"sensor", "battery"},
    {"binary_sensor", "charging"},
    {"binary_sensor", "heating"},
    {"number", "target_temp"},
    {"number", "brightness"},
    {"select", "heat_mode"},
    {"select", "profile"},
    {"select", "light_mode"},
    {"switch", "session"},
    {"button", "add_time"},
}};

bool isCommandEntity(std::string_view entity) {
  constexpr std::array<std::string_view, 7> ENTITIES{
      "target_temp", "brightness", "profile", "heat_mode", "light_mode", "session", "add_time"};
  return std::find(ENTITIES.begin(), ENTITIES.end(), entity) != ENTITIES.end();
}

}  // namespace

std::string homeAssistantNodeId(PreferenceStore& prefs, RandomSource& random) {
  if (std::optional<std::string> stored = prefs.get(HOME_ASSISTANT_NODE_KEY);
      stored && isNodeId(*stored))
    return *stored;
  std::string id = "trovik_" + hexOf(random);
  prefs.set(HOME_ASSISTANT_NODE_KEY, id);
  return id;
}

HomeAssistantBridge::HomeAssistantBridge(Clock& clock, MqttClient& client, Logger& log,
                                         AutomationHub& hub, RandomSource& random,
                                         HomeAssistantDevice device)
    : clock_(clock),
      client_(client),
      log_(log),
      hub_(hub),
      device_(std::move(device)),
      retryTimer_(clock),
      stateTimer_(clock) {
  if (!isNodeId(device_.nodeId)) device_.nodeId = "trovik";
  clientId_ = "trovik-" + device_.nodeId + "-" + hexOf(random);
  client_.setHandlers({[this] { onConnected(); },
                       [this](const MqttError& error) { onDisconnected(error); },
                       [this](const MqttMessage& message) { onMessage(message); }});
}

HomeAssistantBridge::~HomeAssistantBridge() {
  *alive_ = false;
  stop();
  client_.setHandlers({});
}

std::string HomeAssistantBridge::availabilityTopic() const {
  return "trovik/" + device_.nodeId + "/availability";
}

std::string HomeAssistantBridge::stateTopic() const {
  return "trovik/" + device_.nodeId + "/state";
}

std::string HomeAssistantBridge::commandTopic(const std::string& entity) const {
  return "trovik/" + device_.nodeId + "/set/" + entity;
}

void HomeAssistantBridge::setStartAllowed(bool allowed) {
  if (allowed == startAllowed_) return;
  startAllowed_ = allowed;
  if (connected_) publishConfigs();
}

void HomeAssistantBridge::configure(MqttBrokerSettings settings) {
  // The same settings again change nothing while they work; after a failure they are the
  // user's "try again" (the broker was started, the password fixed there) and connect at once.
  if (settings == settings_ && status_.state != HomeAssistantState::Failed) return;
  // Turned off, the rig leaves Home Assistant instead of lingering there as unavailable.
  if (!settings.enabled && connected_) removeConfigs();
  stop();
  settings_ = std::move(settings);
  if (!settings_.enabled) {
    setStatus(HomeAssistantState::Off, "");
    return;
  }
  if (settings_.host.empty()) {
    setStatus(HomeAssistantState::Failed, "Enter the broker's address.");
    return;
  }
  nextRetry_ = FIRST_RETRY;
  setStatus(HomeAssistantState::Connecting, "");
  connectNow();
}

// Ends the connection or the attempt; Home Assistant hears "offline" first when it can.
void HomeAssistantBridge::stop() {
  retryTimer_.cancel();
  stateTimer_.cancel();
  if (status_.state == HomeAssistantState::Off) return;
  if (connected_) client_.publish(availabilityTopic(), OFFLINE, 1, true);
  connected_ = false;
  client_.disconnect();
}

void HomeAssistantBridge::connectNow() {
  MqttConnectOptions options;
  options.host = settings_.host;
  options.port = settings_.port;
  options.user = settings_.user;
  options.password = settings_.password;
  options.tls = settings_.tls;
  options.clientId = clientId_;
  options.will = MqttWill{availabilityTopic(), OFFLINE, true};
  client_.connect(std::move(options));
}

void HomeAssistantBridge::onConnected() {
  if (!settings_.enabled) return;
  connected_ = true;
  connectedAtMs_ = clock_.nowMs();
  log_.log(std::string(LOG) + "connected to the broker");
  setStatus(HomeAssistantState::Connected, "");
  client_.subscribe(commandTopic("+"), 1, false);
  client_.subscribe(HOME_ASSISTANT_STATUS_TOPIC, 1, true);
  client_.publish(availabilityTopic(), ONLINE, 1, true);
  publishConfigs();
  publishState(true);
  stateTimer_.start(STATE_CHECK_EVERY, [this] { checkStateEvery(); });
}

// A refused login keeps doubling the wait like any failure: only a connection that held for
// a while starts the backoff over.
void HomeAssistantBridge::onDisconnected(const MqttError& error) {
  if (!settings_.enabled) return;
  stateTimer_.cancel();
  const bool wasConnected = std::exchange(connected_, false);
  if (wasConnected && clock_.nowMs() - connectedAtMs_ >= STABLE_AFTER.count())
    nextRetry_ = FIRST_RETRY;
  log_.log(std::string(LOG) + error.message);
  if (wasConnected)
    setStatus(HomeAssistantState::Connecting, "");
  else
    setStatus(HomeAssistantState::Failed, error.message);
  scheduleRetry();
}

void HomeAssistantBridge::scheduleRetry() {
  retryTimer_.start(nextRetry_, [this] { connectNow(); });
  nextRetry_ = std::min(nextRetry_ * 2, LONGEST_RETRY);
}

void HomeAssistantBridge::onMessage(const MqttMessage& message) {
  if (!connected_) return;
  const std::string& topic = message.topic;
  const std::string& payload = message.payload;
  if (topic == HOME_ASSISTANT_STATUS_TOPIC) {
    // Home Assistant (re)started: it forgot the device unless the configs come again.
    if (payload == ONLINE) {
      publishConfigs();
      publishState(true);
    }
    return;
  }
  const std::string prefix = commandTopic("");
  if (!topic.starts_with(prefix)) return;
  const std::string entity = topic.substr(prefix.size());
  if (!isCommandEntity(entity)) {
    log_.log(std::string(LOG) + "ignored a command for an unknown entity");
    return;
  }
  // A retained command is one published some time ago: it would run again at every connect.
  if (message.retained) {
    if (retainedLogged_.insert(entity).second)
      log_.log(std::string(LOG) + "ignored a command kept on the broker (retained) for " + entity +
               "; clear it there");
    return;
  }
  runCommand(entity, payload);
}

void HomeAssistantBridge::runCommand(const std::string& entity, const std::string& payload) {
  std::optional<Command> command = parseCommand(entity, payload);
  if (!command) {
    log_.log(std::string(LOG) + "ignored a malformed command for " + entity);
    return;
  }
  if (command->action == "start" && !startAllowed_) {
    log_.log(std::string(LOG) +
             "refused to start a session: \"Let Home Assistant start sessions\" is off");
    return;
  }
  commandRun(std::move(command->action), std::move(command->args)).detach();
}

// g++ 12: the command is named in a local before the co_await.
Task<void> HomeAssistantBridge::commandRun(std::string action, Json args) {
  const std::shared_ptr<bool> alive = alive_;
  Task<Json> call = hub_.handleCommand(action, std::move(args), SOURCE);
  const Json answer = co_await call;
  if (!*alive) co_return;
  const bool done = answer.is_object() && answer.contains("ok") && answer["ok"].is_boolean() &&
                    answer["ok"].get<bool>();
  if (!done) {
    const Json error = answer.is_object() ? answer.value("error", Json()) : Json();
    log_.log(std::string(LOG) + action + " refused: " +
             (error.is_string() ? error.get<std::string>() : std::string(APP_ERROR)));
  }
  if (connected_) publishState(false);
}

void HomeAssistantBridge::checkStateEvery() {
  publishState(false);
  stateTimer_.start(STATE_CHECK_EVERY, [this] { checkStateEvery(); });
}

// Not retained: Home Assistant gets it again after its birth message, and a stale state
// must not outlive the program on the broker.
void HomeAssistantBridge::publishState(bool forced) {
  std::string state = hub_.statusSnapshot().dump();
  if (!forced && state == lastState_) return;
  client_.publish(stateTopic(), state, 0, false);
  lastState_ = std::move(state);
}

void HomeAssistantBridge::publishConfigs() {
  Json device = Json::object();
  device["identifiers"] = Json::array({device_.nodeId});
  device["name"] = "Trovik Switch Controller";
  device["manufacturer"] = "Trovik";
  device["model"] = "Switch Controller";
  device["sw_version"] = device_.swVersion;

  // Entities are available while the program is online and a rig is connected.
  Json programOnline = Json::object();
  programOnline["topic"] = availabilityTopic();
  Json rigConnected = Json::object();
  rigConnected["topic"] = stateTopic();
  rigConnected["value_template"] = "{{ 'online' if value_json.connected else 'offline' }}";

  const auto publish = [&](std::string_view component, const char* entity, const char* name,
                           Json config) {
    config["name"] = name;
    config["unique_id"] = device_.nodeId + "_" + entity;
    config["device"] = device;
    config["availability"] = Json::array({programOnline, rigConnected});
    config["availability_mode"] = "all";
    if (!config.contains("state_topic") && std::string_view(component) != "button")
      config["state_topic"] = stateTopic();
    client_.publish(configTopic(component, entity), config.dump(), 1, true);
  };
  // A null member renders as "None", which every one of these platforms reads as unknown.
  const auto reading = [](const char* member) {
    return std::string("{{ value_json.") + member + " }}";
  };
  const auto sensor = [&](const char* member, const char* deviceClass, const char* unit) {
    Json c = Json::object();
    c["value_template"] = reading(member);
    c["device_class"] = deviceClass;
    c["unit_of_measurement"] = unit;
    c["state_class"] = "measurement";
    return c;
  };
  // ON and OFF are the binary sensor's and the switch's default payloads.
  const auto onOff = [](const char* member) {
    return std::string("{{ 'ON' if value_json.") + member + " else 'OFF' }}";
  };
  const auto binary = [&](const char* member, const char* deviceClass) {
    Json c = Json::object();
    c["value_template"] = onOff(member);
    c["device_class"] = deviceClass;
    return c;
  };
  const auto number = [&](const char* entity, const char* member, int min, int max, int step,
                          const char* unit) {
    Json c = Json::object();
    c["command_topic"] = commandTopic(entity);
    c["value_template"] = reading(member);
    c["min"] = min;
    c["max"] = max;
    c["step"] = step;
    c["unit_of_measurement"] = unit;
    return c;
  };
  const auto select = [&](const char* entity, std::string valueTemplate, Json options) {
    Json c = Json::object();
    c["command_topic"] = commandTopic(entity);
    c["value_template"] = std::move(valueTemplate);
    c["options"] = std::move(options);
    return c;
  };

  publish("sensor", "temperature", "Chamber temperature",
          sensor("temperature", "temperature", "°F"));
  publish("sensor", "battery", "Battery", sensor("battery", "battery", "%"));
  publish("binary_sensor", "charging", "Charging", binary("charging", "battery_charging"));
  publish("binary_sensor", "heating", "Heating", binary("heating", "heat"));

  Json target = number("target_temp", "target_temp", 300, 650, 5, "°F");
  target["device_class"] = "temperature";
  publish("number", "target_temp", "Target temperature", std::move(target));
  Json brightness = number("brightness", "brightness", 0, 100, 1, "%");
  brightness["icon"] = "mdi:brightness-6";
  publish("number", "brightness", "Brightness", std::move(brightness));

  Json modes = Json::array();
  for (const CommandModeName& m : COMMAND_MODE_NAMES) modes.push_back(std::string(m.name));
  publish("select", "heat_mode", "Heat mode", select("heat_mode", reading("mode"), modes));
  Json profiles = Json::array();
  for (int n = 1; n <= 5; ++n) profiles.push_back("Profile " + std::to_string(n));
  publish("select", "profile", "Profile",
          select("profile", "Profile {{ value_json.profile }}", profiles));
  Json lights = Json::array();
  for (const rig::LightMode& mode : rig::LIGHT_MODES) lights.push_back(std::string(mode.name));
  Json light = select("light_mode", reading("light_mode"), lights);
  light["icon"] = "mdi:led-strip-variant";
  publish("select", "light_mode", "Light mode", std::move(light));

  // Without the user's leave to start sessions there is no switch (an empty config removes
  // one announced before); "Heating" still shows a session.
  if (startAllowed_) {
    Json session = Json::object();
    session["command_topic"] = commandTopic("session");
    session["value_template"] = onOff("heating");
    session["icon"] = "mdi:fire";
    publish("switch", "session", "Session", std::move(session));
  } else {
    client_.publish(configTopic("switch", "session"), "", 1, true);
  }

  Json addTime = Json::object();
  addTime["command_topic"] = commandTopic("add_time");
  addTime["icon"] = "mdi:timer-plus-outline";
  publish("button", "add_time", "Add 10 s", std::move(addTime));
}

// An empty retained config removes the entity from Home Assistant and from the broker.
void HomeAssistantBridge::removeConfigs() {
  for (const auto& [component, entity] : ANNOUNCED)
    client_.publish(configTopic(component, entity), "", 1, true);
}

std::string HomeAssistantBridge::configTopic(std::string_view component,
                                             std::string_view entity) const {
  return std::string(DISCOVERY_PREFIX) + "/" + std::string(component) + "/" + device_.nodeId + "/" +
         std::string(entity) + "/config";
}

void HomeAssistantBridge::setStatus(HomeAssistantState state, std::string error) {
  HomeAssistantStatus next{state, std::move(error)};
  if (next == status_) return;
  status_ = std::move(next);
  statusListeners_.notify(status_);
}

}  // namespace trovik::automation
