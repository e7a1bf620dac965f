#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace trovik {

// The message the broker publishes for the client when its connection ends without a
// clean disconnect (the program crashed or the network went).
struct MqttWill {
  std::string topic;
  std::string payload;
  bool retain = true;
};

struct MqttConnectOptions {
  std::string host;
  std::uint16_t port = 1883;
  // An empty user connects without a user name and password.
  std::string user;
  std::string password;  // never logged
  std::string clientId;
  std::optional<MqttWill> will;
  int keepAliveSeconds = 30;
  // TLS against the system's certificate store, with the broker's host name checked.
  bool tls = false;
};

// The largest packet this client takes from a broker that speaks MQTT 5 (which then drops
// bigger ones instead of sending them): commands and Home Assistant's status are short.
inline constexpr std::uint32_t MQTT_MAX_INCOMING_PACKET = 4096;

struct MqttMessage {
  std::string topic;
  std::string payload;  // raw bytes: checked by the reader
  // Sent because it was kept on the broker, not because someone published it just now.
  bool retained = false;
};

// Why a connection attempt failed or an open connection ended.
enum class MqttErrorKind {
  Unreachable,     // no TCP connection (name not resolved, refused, timed out)
  BadCredentials,  // CONNACK: bad user name or password
  NotAuthorized,   // CONNACK: not authorized
  Refused,         // CONNACK: any other refusal (protocol version, client id, unavailable)
  Lost,            // an open connection ended (broker stopped, network went, keep-alive)
};

struct MqttError {
  MqttErrorKind kind = MqttErrorKind::Unreachable;
  // A sentence the user can read: "The broker refused the user name or password."
  std::string message;
};

// Every call happens on the program's loop thread, never inside a call to the client.
struct MqttHandlers {
  // The broker accepted the connection (CONNACK 0).
  std::function<void()> onConnected;
  // The attempt failed, or the open connection ended; once per connect(). Not called after
  // disconnect() or for an attempt that connect() replaced.
  std::function<void(const MqttError&)> onDisconnected;
  // A message on a subscribed topic.
  std::function<void(const MqttMessage& message)> onMessage;
};

// A client of one MQTT broker: MQTT 5 where the broker speaks it, else 3.1.1. The host
// implements it on libmosquitto; tests use a fake. It never reconnects by itself: its owner
// decides when to try again.
class MqttClient {
 public:
  virtual ~MqttClient() = default;
  virtual void setHandlers(MqttHandlers handlers) = 0;
  // Starts one attempt; an open connection or attempt in progress is ended first (without a
  // handler call). The outcome arrives as onConnected or onDisconnected.
  virtual void connect(MqttConnectOptions options) = 0;
  // Dropped (false) unless connected.
  virtual bool publish(const std::string& topic, const std::string& payload, int qos,
                       bool retain) = 0;
  // withRetained false asks an MQTT 5 broker not to send what it kept on the topic; a 3.1.1
  // broker sends it anyway, marked retained.
  virtual bool subscribe(const std::string& topic, int qos, bool withRetained) = 0;
  // Ends the connection cleanly (the broker does not send the will) once what was published
  // before has been handed to the socket. No handler is called for it.
  virtual void disconnect() = 0;
};

}  // namespace trovik
