#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/mqtt_client.h"

namespace trovik::host::net {

// MQTT 5 (3.1.1 for a broker that does not speak it) over libmosquitto. Each connect() gets a
// worker thread of its own that opens the socket (name lookup and TCP connect block, so never on
// the loop thread) and runs libmosquitto's network loop; it never reconnects by itself. What the
// worker learns is posted to the thread the client was made on (the Qt main thread), where the
// handlers run. Destroying the client ends the connection (what was published before still goes
// out) and drops whatever is still on its way: no handler runs after the destructor.
class MosquittoMqttClient final : public MqttClient {
 public:
  MosquittoMqttClient();
  ~MosquittoMqttClient() override;
  MosquittoMqttClient(const MosquittoMqttClient&) = delete;
  MosquittoMqttClient& operator=(const MosquittoMqttClient&) = delete;

  void setHandlers(MqttHandlers handlers) override { handlers_ = std::move(handlers); }
  void connect(MqttConnectOptions options) override;
  bool publish(const std::string& topic, const std::string& payload, int qos, bool retain) override;
  bool subscribe(const std::string& topic, int qos, bool withRetained) override;
  void disconnect() override;

  // Called on a worker thread each time an event has been queued for this client's thread,
  // for an observer that must know an answer is on its way without running the loop.
  void setQueuedHook(std::function<void()> hook);

  // Shared with the worker threads (defined in the source file).
  struct Mailbox;
  struct Link;
  // What a worker learned, delivered on the client's thread; dropped when it is about a
  // connection that has been replaced or ended.
  void onConnected(std::uint64_t linkId);
  void onDisconnected(std::uint64_t linkId, const MqttError& error);
  void onMessage(std::uint64_t linkId, const MqttMessage& message);

 private:
  void endLink();

  MqttHandlers handlers_;
  // Posted events are addressed to it; destroying it drops those not yet delivered.
  QObject inbox_;
  std::shared_ptr<Mailbox> mailbox_;
  std::shared_ptr<Link> link_;
  std::uint64_t nextLinkId_ = 1;
  bool connected_ = false;
};

}  // namespace trovik::host::net
