#pragma once

#include <string>
#include <vector>

#include "core/mqtt_client.h"

namespace trovik::testing {

// Records what the bridge asks of the broker; the test answers for the broker by calling
// accept(), fail(), deliver() and drop(), as the host would on the loop thread.
class FakeMqttClient final : public MqttClient {
 public:
  struct Publication {
    std::string topic;
    std::string payload;
    int qos = 0;
    bool retain = false;
  };

  void setHandlers(MqttHandlers h) override { handlers = std::move(h); }
  void connect(MqttConnectOptions options) override {
    connects.push_back(std::move(options));
    connected = false;
    attempting = true;
  }
  bool publish(const std::string& topic, const std::string& payload, int qos,
               bool retain) override {
    if (!connected) return false;
    publications.push_back({topic, payload, qos, retain});
    return true;
  }
  bool subscribe(const std::string& topic, int, bool withRetained) override {
    if (!connected) return false;
    subscriptions.push_back(topic);
    if (!withRetained) withoutRetained.push_back(topic);
    return true;
  }
  void disconnect() override {
    ++disconnects;
    connected = false;
    attempting = false;
  }

  void accept() {
    attempting = false;
    connected = true;
    handlers.onConnected();
  }
  void fail(MqttErrorKind kind, std::string message) {
    attempting = false;
    connected = false;
    handlers.onDisconnected({kind, std::move(message)});
  }
  void drop() { fail(MqttErrorKind::Lost, "Lost the connection to the broker."); }
  void deliver(const std::string& topic, const std::string& payload, bool retained = false) {
    handlers.onMessage({topic, payload, retained});
  }

  std::vector<Publication> published(const std::string& topic) const {
    std::vector<Publication> out;
    for (const auto& p : publications)
      if (p.topic == topic) out.push_back(p);
    return out;
  }

  MqttHandlers handlers;
  std::vector<MqttConnectOptions> connects;
  std::vector<Publication> publications;
  std::vector<std::string> subscriptions;
  // The subscriptions that asked the broker not to send what it kept.
  std::vector<std::string> withoutRetained;
  int disconnects = 0;
  bool connected = false;
  bool attempting = false;
};

}  // namespace trovik::testing
