#include "host/net/mosquitto_mqtt_client.h"

#include <mosquitto.h>
#include <mqtt_protocol.h>

#include <QMetaObject>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

namespace trovik::host::net {
namespace {

using Clock = std::chrono::steady_clock;

// How long a worker keeps looping after the disconnect to hand what was queued to the socket,
// and how long the destructor waits for that.
constexpr auto FLUSH_LIMIT = std::chrono::seconds(2);

void initLibraryOnce() {
  static std::once_flag once;
  std::call_once(once, [] { mosquitto_lib_init(); });
}

std::string brokerAddress(const MqttConnectOptions& o) {
  return o.host + ":" + std::to_string(o.port);
}

// The connection refused in its CONNACK: MQTT 3.1.1 return codes 1 to 5, or MQTT 5 reason
// codes.
MqttError refusal(int code) {
  switch (code) {
    case 4:
    case MQTT_RC_BAD_USERNAME_OR_PASSWORD:
      return {MqttErrorKind::BadCredentials, "The broker refused the user name or password."};
    case 5:
    case MQTT_RC_NOT_AUTHORIZED:
      return {MqttErrorKind::NotAuthorized,
              "The broker refused the login (not authorized): check the user name and "
              "password."};
    case 1:
    case MQTT_RC_UNSUPPORTED_PROTOCOL_VERSION:
      return {MqttErrorKind::Refused, "The broker speaks neither MQTT 5 nor MQTT 3.1.1."};
    case 2:
    case MQTT_RC_CLIENTID_NOT_VALID:
      return {MqttErrorKind::Refused, "The broker refused this program's client id."};
    case 3:
    case MQTT_RC_SERVER_UNAVAILABLE:
      return {MqttErrorKind::Refused, "The broker is unavailable right now."};
    default:
      return {MqttErrorKind::Refused,
              "The broker refused the connection (code " + std::to_string(code) + ")."};
  }
}

// Why the socket could not be opened, read on the worker right after the failed call.
MqttError unreachable(const MqttConnectOptions& o, int rc, int savedErrno) {
  std::string why;
  if (rc == MOSQ_ERR_ERRNO)
    why = std::error_code(savedErrno, std::generic_category()).message();
  else if (rc == MOSQ_ERR_EAI)
    why = "the name was not found";
  else
    why = mosquitto_strerror(rc);
  return {MqttErrorKind::Unreachable,
          "Can't reach the broker at " + brokerAddress(o) + ": " + why + "."};
}

MqttError tlsFailed(const MqttConnectOptions& o) {
  return {MqttErrorKind::Unreachable,
          "No secure (TLS) connection to the broker at " + brokerAddress(o) +
              ": its certificate is not trusted here or not made out to " + o.host +
              ", or the port does not speak TLS."};
}

}  // namespace

// What the client and its workers share: where to post, and how many workers still run.
struct MosquittoMqttClient::Mailbox {
  std::mutex mutex;
  QObject* inbox = nullptr;  // null once the client is going
  MosquittoMqttClient* client = nullptr;
  int running = 0;
  std::condition_variable finished;
  std::function<void()> queued;

  // Runs `event` on the client's thread unless the client is gone by then.
  void post(std::function<void(MosquittoMqttClient&)> event) {
    const std::lock_guard lock(mutex);
    if (inbox == nullptr) return;
    QMetaObject::invokeMethod(
        inbox, [c = client, e = std::move(event)] { e(*c); }, Qt::QueuedConnection);
    if (queued) queued();
  }
};

// One connect(): its libmosquitto handle and worker. The worker destroys the handle when it
// ends; the client's calls on it hold `mutex` so they never meet a destroyed handle.
struct MosquittoMqttClient::Link {
  std::uint64_t id = 0;
  MqttConnectOptions options;
  std::shared_ptr<Mailbox> mailbox;
  std::mutex mutex;
  mosquitto* handle = nullptr;
  std::atomic<bool> stopping = false;
  // Whether the outcome (refusal, failure or loss) was posted: once per connect().
  std::atomic<bool> reported = false;
  std::atomic<bool> accepted = false;
  // QoS 1 messages the broker has not acknowledged yet: the disconnect waits for them, since
  // closing the socket with its acknowledgements unread can reset the connection and lose them.
  std::mutex acksMutex;
  std::set<int> unacknowledged;  // message ids
  bool allAcknowledged() {
    const std::lock_guard lock(acksMutex);
    return unacknowledged.empty();
  }
  // MQTT 5 first; a broker that answers "unsupported protocol version" gets 3.1.1.
  std::atomic<int> protocol = MQTT_PROTOCOL_V5;
  std::atomic<bool> downgrade = false;

  void report(MqttError error) {
    if (reported.exchange(true)) return;
    mailbox->post([linkId = id, e = std::move(error)](MosquittoMqttClient& c) {
      c.onDisconnected(linkId, e);
    });
  }
};

namespace {

void connectCallback(mosquitto* /*handle*/, void* data, int code, int /*flags*/,
                     const mosquitto_property* /*properties*/) {
  auto* link = static_cast<MosquittoMqttClient::Link*>(data);
  if (code == MQTT_RC_UNSUPPORTED_PROTOCOL_VERSION && link->protocol == MQTT_PROTOCOL_V5) {
    link->downgrade = true;
    return;
  }
  if (code != 0) {
    link->report(refusal(code));
    return;
  }
  link->accepted = true;
  link->mailbox->post([linkId = link->id](MosquittoMqttClient& c) { c.onConnected(linkId); });
}

// Called when a QoS 1 message is acknowledged, and when a QoS 0 one is sent (not counted).
void publishCallback(mosquitto* /*handle*/, void* data, int mid) {
  auto* link = static_cast<MosquittoMqttClient::Link*>(data);
  const std::lock_guard lock(link->acksMutex);
  link->unacknowledged.erase(mid);
}

void messageCallback(mosquitto* /*handle*/, void* data, const mosquitto_message* message) {
  auto* link = static_cast<MosquittoMqttClient::Link*>(data);
  if (message == nullptr || message->topic == nullptr) return;
  MqttMessage m{message->topic, {}, message->retain};
  if (message->payload != nullptr && message->payloadlen > 0)
    m.payload.assign(static_cast<const char*>(message->payload),
                     static_cast<std::size_t>(message->payloadlen));
  link->mailbox->post(
      [linkId = link->id, m = std::move(m)](MosquittoMqttClient& c) { c.onMessage(linkId, m); });
}

// Opens the socket (and the TLS session) and sends CONNECT: MQTT 5 with the largest packet
// this client takes, or 3.1.1.
int openSocket(MosquittoMqttClient::Link& link) {
  const MqttConnectOptions& o = link.options;
  mosquitto_int_option(link.handle, MOSQ_OPT_PROTOCOL_VERSION, link.protocol);
  if (link.protocol != MQTT_PROTOCOL_V5)
    return mosquitto_connect(link.handle, o.host.c_str(), o.port, o.keepAliveSeconds);
  mosquitto_property* properties = nullptr;
  mosquitto_property_add_int32(&properties, MQTT_PROP_MAXIMUM_PACKET_SIZE,
                               MQTT_MAX_INCOMING_PACKET);
  const int rc = mosquitto_connect_bind_v5(link.handle, o.host.c_str(), o.port, o.keepAliveSeconds,
                                           nullptr, properties);
  mosquitto_property_free_all(&properties);
  return rc;
}

// Runs the network loop until the connection ends or the client stops it; answers how the
// last round ended.
int runLoop(MosquittoMqttClient::Link& link) {
  bool disconnectSent = false;
  // Set once stopping is seen: how long acknowledgements and then the disconnect may take.
  Clock::time_point flushUntil = Clock::time_point::max();
  for (;;) {
    if (link.stopping && !disconnectSent && (link.allAcknowledged() || Clock::now() > flushUntil)) {
      const std::lock_guard lock(link.mutex);
      mosquitto_disconnect(link.handle);
      disconnectSent = true;
    }
    if (link.stopping && flushUntil == Clock::time_point::max())
      flushUntil = Clock::now() + FLUSH_LIMIT;
    const int rc = mosquitto_loop(link.handle, 100, 1);
    if (rc != MOSQ_ERR_SUCCESS) return rc;
    if (disconnectSent && Clock::now() > flushUntil + FLUSH_LIMIT) return rc;
  }
}

void reportEnd(MosquittoMqttClient::Link& link, int rc) {
  const MqttConnectOptions& o = link.options;
  if (link.accepted) {
    link.report(
        {MqttErrorKind::Lost, "Lost the connection to the broker at " + brokerAddress(o) + "."});
  } else if (rc == MOSQ_ERR_TLS) {
    link.report(tlsFailed(o));
  } else {
    link.report({MqttErrorKind::Unreachable, "The broker at " + brokerAddress(o) +
                                                 " closed the connection without an answer."});
  }
}

// The worker: opens the socket, then runs the network loop until the connection ends or the
// client stops it (once more in 3.1.1 when the broker does not speak MQTT 5); then frees the
// handle.
void runLink(const std::shared_ptr<MosquittoMqttClient::Link>& link) {
  for (;;) {
    const int rc = openSocket(*link);
    const int savedErrno = errno;
    if (rc != MOSQ_ERR_SUCCESS) {
      if (!link->stopping)
        link->report(rc == MOSQ_ERR_TLS ? tlsFailed(link->options)
                                        : unreachable(link->options, rc, savedErrno));
      break;
    }
    const int ended = runLoop(*link);
    if (link->stopping) break;
    if (link->downgrade.exchange(false)) {
      link->protocol = MQTT_PROTOCOL_V311;
      continue;
    }
    reportEnd(*link, ended);
    break;
  }
  {
    const std::lock_guard lock(link->mutex);
    mosquitto_destroy(std::exchange(link->handle, nullptr));
  }
  const std::lock_guard lock(link->mailbox->mutex);
  --link->mailbox->running;
  link->mailbox->finished.notify_all();
}

}  // namespace

MosquittoMqttClient::MosquittoMqttClient() : mailbox_(std::make_shared<Mailbox>()) {
  initLibraryOnce();
  mailbox_->inbox = &inbox_;
  mailbox_->client = this;
}

MosquittoMqttClient::~MosquittoMqttClient() {
  {
    const std::lock_guard lock(mailbox_->mutex);
    mailbox_->inbox = nullptr;
    mailbox_->client = nullptr;
  }
  endLink();
  // Lets the workers hand "offline" and the disconnect to the socket; one stuck opening a
  // socket to an unanswering address is left to finish on its own.
  std::unique_lock lock(mailbox_->mutex);
  mailbox_->finished.wait_for(lock, FLUSH_LIMIT, [this] { return mailbox_->running == 0; });
}

void MosquittoMqttClient::connect(MqttConnectOptions options) {
  endLink();
  auto link = std::make_shared<Link>();
  link->id = nextLinkId_++;
  link->options = std::move(options);
  link->mailbox = mailbox_;
  const MqttConnectOptions& o = link->options;
  link->handle = mosquitto_new(o.clientId.empty() ? nullptr : o.clientId.c_str(), true, link.get());
  if (link->handle == nullptr) {
    link->report({MqttErrorKind::Unreachable, "Could not start an MQTT connection."});
    link_ = std::move(link);
    return;
  }
  mosquitto_threaded_set(link->handle, true);
  mosquitto_connect_v5_callback_set(link->handle, connectCallback);
  mosquitto_message_callback_set(link->handle, messageCallback);
  mosquitto_publish_callback_set(link->handle, publishCallback);
  if (!o.user.empty()) mosquitto_username_pw_set(link->handle, o.user.c_str(), o.password.c_str());
  // The system's certificate store; libmosquitto checks the certificate's host name.
  if (o.tls) mosquitto_int_option(link->handle, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
  if (o.will)
    mosquitto_will_set(link->handle, o.will->topic.c_str(),
                       static_cast<int>(o.will->payload.size()), o.will->payload.data(), 1,
                       o.will->retain);
  {
    const std::lock_guard lock(mailbox_->mutex);
    ++mailbox_->running;
  }
  link_ = link;
  std::thread([link] { runLink(link); }).detach();
}

bool MosquittoMqttClient::publish(const std::string& topic, const std::string& payload, int qos,
                                  bool retain) {
  if (!connected_ || !link_) return false;
  const std::lock_guard lock(link_->mutex);
  if (link_->handle == nullptr) return false;
  // Held across the call so the acknowledgement cannot be handled before the id is noted.
  const std::lock_guard acks(link_->acksMutex);
  int mid = 0;
  if (mosquitto_publish(link_->handle, &mid, topic.c_str(), static_cast<int>(payload.size()),
                        payload.data(), qos, retain) != MOSQ_ERR_SUCCESS)
    return false;
  if (qos > 0) link_->unacknowledged.insert(mid);
  return true;
}

bool MosquittoMqttClient::subscribe(const std::string& topic, int qos, bool withRetained) {
  if (!connected_ || !link_) return false;
  const std::lock_guard lock(link_->mutex);
  if (link_->handle == nullptr) return false;
  // Subscription options exist in MQTT 5 only.
  const int options =
      !withRetained && link_->protocol == MQTT_PROTOCOL_V5 ? MQTT_SUB_OPT_SEND_RETAIN_NEVER : 0;
  return mosquitto_subscribe_v5(link_->handle, nullptr, topic.c_str(), qos, options, nullptr) ==
         MOSQ_ERR_SUCCESS;
}

void MosquittoMqttClient::disconnect() {
  endLink();
}

void MosquittoMqttClient::setQueuedHook(std::function<void()> hook) {
  const std::lock_guard lock(mailbox_->mutex);
  mailbox_->queued = std::move(hook);
}

// The worker sends the disconnect itself: a call made here while it still opens the socket
// would be lost.
void MosquittoMqttClient::endLink() {
  connected_ = false;
  if (!link_) return;
  link_->stopping = true;
  {
    const std::lock_guard lock(link_->mutex);
    // Wakes the worker's loop at once (libmosquitto signals its own loop on a new packet);
    // with acknowledgements outstanding the worker disconnects once they are in.
    if (link_->handle != nullptr && link_->accepted && link_->allAcknowledged())
      mosquitto_disconnect(link_->handle);
  }
  link_.reset();
}

void MosquittoMqttClient::onConnected(std::uint64_t linkId) {
  if (!link_ || link_->id != linkId) return;
  connected_ = true;
  if (const auto handler = handlers_.onConnected) handler();
}

void MosquittoMqttClient::onDisconnected(std::uint64_t linkId, const MqttError& error) {
  if (!link_ || link_->id != linkId) return;
  connected_ = false;
  link_.reset();
  if (const auto handler = handlers_.onDisconnected) handler(error);
}

void MosquittoMqttClient::onMessage(std::uint64_t linkId, const MqttMessage& message) {
  if (!link_ || link_->id != linkId || !connected_) return;
  if (const auto handler = handlers_.onMessage) handler(message);
}

}  // namespace trovik::host::net
