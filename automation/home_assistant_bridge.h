#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "core/host_commands.h"
#include "core/listener_list.h"
#include "core/log.h"
#include "core/mqtt_client.h"
#include "core/preference_store.h"
#include "core/random_source.h"
#include "core/task.h"

namespace trovik::automation {

class AutomationHub;

struct MqttBrokerSettings {
  bool enabled = false;
  std::string host;
  std::uint16_t port = 1883;
  std::string user;
  std::string password;  // never logged
  bool tls = false;
  bool operator==(const MqttBrokerSettings&) const = default;
};

enum class HomeAssistantState { Off, Connecting, Connected, Failed };

// What Settings shows: Failed carries the reason of the last failed attempt while the bridge
// keeps trying in the background.
struct HomeAssistantStatus {
  HomeAssistantState state = HomeAssistantState::Off;
  std::string error;
  bool operator==(const HomeAssistantStatus&) const = default;
};

// The one Home Assistant device this program shows as. The node id names the topics and the
// entities' unique ids, so it stays the same for an installation.
struct HomeAssistantDevice {
  std::string nodeId;  // letters, digits, '_' and '-' only
  std::string swVersion;
};

// The installation's node id ("trovik_" and 8 hex digits), made once and kept in the
// preferences under HOME_ASSISTANT_NODE_KEY.
inline constexpr const char* HOME_ASSISTANT_NODE_KEY = "home_assistant_node_id";
std::string homeAssistantNodeId(PreferenceStore& prefs, RandomSource& random);

// Shows the rig to Home Assistant through an MQTT broker, with Home Assistant's MQTT
// discovery: one device whose entities read the status snapshot from one JSON state topic
// and whose commands run through the hub's command set as "Home Assistant". An availability
// topic with a last will shows the device offline when the program goes. Off (no network
// traffic at all) until configure() gets enabled settings; reconnects with backoff.
// A command the broker kept (retained) never runs: it would run again at every connect.
// Starting a session is the user's separate choice (setStartAllowed); stopping always works.
class HomeAssistantBridge {
 public:
  static constexpr const char* DISCOVERY_PREFIX = "homeassistant";
  static constexpr const char* SOURCE = "Home Assistant";
  static constexpr Duration STATE_CHECK_EVERY{250};
  static constexpr Duration FIRST_RETRY{1000};
  static constexpr Duration LONGEST_RETRY{60000};
  // A connection that lasted this long starts the backoff over after it drops.
  static constexpr Duration STABLE_AFTER{60000};
  static constexpr int MIN_TARGET_F = 300;
  static constexpr int MAX_TARGET_F = 650;

  using StatusListener = std::function<void(const HomeAssistantStatus&)>;

  // `random` gives the client id a suffix of its own for this start, so a copy of the
  // configuration folder on another computer does not take over this one's connection.
  HomeAssistantBridge(Clock& clock, MqttClient& client, Logger& log, AutomationHub& hub,
                      RandomSource& random, HomeAssistantDevice device);
  HomeAssistantBridge(const HomeAssistantBridge&) = delete;
  HomeAssistantBridge& operator=(const HomeAssistantBridge&) = delete;
  // Publishes "offline" and disconnects when connected.
  ~HomeAssistantBridge();

  // New settings: enabled ones (re)connect at once with the backoff started over; disabled
  // ones take the device out of Home Assistant (empty retained configs), publish "offline",
  // disconnect and stop. The same settings again change nothing, except after a failure,
  // when they try again at once.
  void configure(MqttBrokerSettings settings);
  // Whether "ON" on the session switch starts a session; while not, the switch is not
  // announced. Off until called.
  void setStartAllowed(bool allowed);
  const HomeAssistantStatus& status() const { return status_; }
  Subscription onStatusChanged(StatusListener listener) {
    return statusListeners_.add(std::move(listener));
  }

  // Topics under "trovik/<node id>/".
  std::string availabilityTopic() const;
  std::string stateTopic() const;
  std::string commandTopic(const std::string& entity) const;

 private:
  void connectNow();
  void onConnected();
  void onDisconnected(const MqttError& error);
  void onMessage(const MqttMessage& message);
  void scheduleRetry();
  void stop();
  void publishConfigs();
  void removeConfigs();
  std::string configTopic(std::string_view component, std::string_view entity) const;
  void publishState(bool forced);
  void checkStateEvery();
  void runCommand(const std::string& entity, const std::string& payload);
  Task<void> commandRun(std::string action, Json args);
  void setStatus(HomeAssistantState state, std::string error);

  Clock& clock_;
  MqttClient& client_;
  Logger& log_;
  AutomationHub& hub_;
  HomeAssistantDevice device_;
  std::string clientId_;
  MqttBrokerSettings settings_;
  bool startAllowed_ = false;
  // The entities whose retained commands were logged, once each.
  std::set<std::string> retainedLogged_;
  HomeAssistantStatus status_;
  ListenerList<void(const HomeAssistantStatus&)> statusListeners_;
  bool connected_ = false;
  std::int64_t connectedAtMs_ = 0;
  Duration nextRetry_ = FIRST_RETRY;
  std::string lastState_;
  Timer retryTimer_;
  Timer stateTimer_;
  // Commands still running when the bridge goes answer without touching it.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace trovik::automation
