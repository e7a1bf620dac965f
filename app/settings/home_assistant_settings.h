#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/log.h"
#include "core/preference_store.h"
#include "core/secret_store.h"
#include "core/task.h"

namespace trovik::app {

// The broker settings belong to this computer's network, so they live under keys of their own
// beside the app settings and never reach the account's settings sync.
inline constexpr const char* MQTT_ENABLED_KEY = "switch2_mqtt_enabled";
inline constexpr const char* MQTT_HOST_KEY = "switch2_mqtt_host";
inline constexpr const char* MQTT_PORT_KEY = "switch2_mqtt_port";
inline constexpr const char* MQTT_USER_KEY = "switch2_mqtt_user";
// Says a broker password is in the secret store; it holds "1", never the password.
inline constexpr const char* MQTT_PASSWORD_MARKER_KEY = "switch2_mqtt_password_saved";
// "1" or "0"; absent means the default for the stored address (brokerTlsByDefault).
inline constexpr const char* MQTT_TLS_KEY = "switch2_mqtt_tls";
// "1" lets Home Assistant start sessions; off (absent) by default.
inline constexpr const char* MQTT_ALLOW_START_KEY = "switch2_mqtt_allow_start";
// The secret store's key of the broker password.
inline constexpr const char* MQTT_PASSWORD_SECRET_KEY = "mqtt-broker-password";

constexpr int MQTT_DEFAULT_PORT = 1883;

// The stored broker settings; the password itself stays in the secret store.
struct BrokerSettings {
  bool enabled = false;
  std::string host;
  int port = MQTT_DEFAULT_PORT;
  std::string user;
  bool passwordSaved = false;
  bool tls = false;
  bool allowStart = false;
  bool operator==(const BrokerSettings&) const = default;
};

// Where a broker address points, as far as its text tells: this computer, the local network
// (private IPv4 ranges, IPv6 unique-local and link-local, mDNS ".local" and ".home.arpa"
// names) or anywhere else.
enum class BrokerHostKind { Loopback, Private, Public };
BrokerHostKind brokerHostKind(std::string_view host);
// TLS is on by default for a broker beyond this computer and the local network (and off while
// there is no address).
inline bool brokerTlsByDefault(std::string_view host) {
  return host.find_first_not_of(" \t\r\n") != std::string_view::npos &&
         brokerHostKind(host) == BrokerHostKind::Public;
}

// The sentence that says what is wrong with a broker address or port; none when it is fine.
// An address is a host name or an IPv4 or IPv6 address, without a scheme or a port.
std::optional<std::string> brokerHostProblem(std::string_view host);
std::optional<std::string> brokerPortProblem(int port);
// A port as typed or stored: one to five digits (spaces around allowed) naming 1–65535.
std::optional<int> parseBrokerPort(std::string_view text);

// What a Save stores: the switch alone when off; with it on, address, port and user too.
// password: none keeps the saved one, an empty text removes it, another text replaces it.
struct BrokerSettingsChange {
  bool enabled = false;
  std::string host;
  int port = MQTT_DEFAULT_PORT;
  std::string user;
  std::optional<std::string> password;
  bool tls = false;
};

// The broker settings over the preference and secret stores.
class BrokerSettingsStore {
 public:
  BrokerSettingsStore(PreferenceStore& prefs, SecretStore& secrets, Logger& log)
      : prefs_(prefs), secrets_(secrets), log_(log) {}

  // Unreadable values read as their defaults (an out-of-range port as 1883).
  BrokerSettings read() const;
  // The saved password; the secret store is asked only when the marker says there is one, and
  // a refused read gives none (logged, without the password).
  Task<std::optional<std::string>> password();
  // Stores a checked change. The password goes first: when the secret store refuses it,
  // nothing is stored and the answer is false.
  Task<bool> write(BrokerSettingsChange change);
  void setAllowStart(bool allowed);

 private:
  PreferenceStore& prefs_;
  SecretStore& secrets_;
  Logger& log_;
};

}  // namespace trovik::app
