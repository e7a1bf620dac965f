#include "host/net/mosquitto_mqtt_client.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

#include "tests/host_update/qt_core_app.h"

namespace trovik::host::net {
namespace {

// The programs are required by the build (tests/CMakeLists.txt).
constexpr const char* BROKER = MOSQUITTO;
constexpr const char* PASSWD = MOSQUITTO_PASSWD;

quint16 freePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

// A certificate and key made out to "localhost" (and no other name), signed by itself; the
// client trusts it when SSL_CERT_FILE names it, as the system's store would.
struct TestCertificate {
  QString cert;
  QString key;
};

std::optional<TestCertificate> makeCertificate(const QTemporaryDir& dir) {
  TestCertificate made{dir.filePath(QStringLiteral("cert.pem")),
                       dir.filePath(QStringLiteral("key.pem"))};
  const int rc =
      QProcess::execute(QString::fromLatin1(OPENSSL),
                        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                         QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                         QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                         QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                         QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                         QStringLiteral("subjectAltName=DNS:localhost"), QStringLiteral("-keyout"),
                         made.key, QStringLiteral("-out"), made.cert});
  if (rc != 0) return std::nullopt;
  return made;
}

// Debian's mosquitto on 127.0.0.1 and a free port, with one user and no anonymous access;
// with a certificate, the listener speaks TLS only.
class Broker {
 public:
  explicit Broker(std::optional<TestCertificate> tls = std::nullopt) : port_(freePort()) {
    const QString passwd = dir_.filePath(QStringLiteral("passwd"));
    QProcess::execute(QString::fromLatin1(PASSWD),
                      {QStringLiteral("-c"), QStringLiteral("-b"), passwd, QStringLiteral("ha"),
                       QStringLiteral("s3cret")});
    QString config = QStringLiteral(
                         "listener %1 127.0.0.1\nallow_anonymous false\npassword_file %2\n"
                         "persistence false\nlog_dest none\n")
                         .arg(port_)
                         .arg(passwd);
    // Started as root the broker would switch to the mosquitto user, which cannot read the
    // private folder.
    if (geteuid() == 0) config += QStringLiteral("user root\n");
    if (tls) config += QStringLiteral("certfile %1\nkeyfile %2\n").arg(tls->cert).arg(tls->key);
    QFile conf(dir_.filePath(QStringLiteral("mosquitto.conf")));
    if (conf.open(QIODevice::WriteOnly)) conf.write(config.toUtf8());
  }
  ~Broker() { stop(); }
  Broker(const Broker&) = delete;
  Broker& operator=(const Broker&) = delete;

  // Starts the broker and waits until it takes connections.
  bool start() {
    process_.start(QString::fromLatin1(BROKER),
                   {QStringLiteral("-c"), dir_.filePath(QStringLiteral("mosquitto.conf"))});
    if (!process_.waitForStarted(2000)) return false;
    return testing::runLoopUntil(
        [this] {
          QTcpSocket probe;
          probe.connectToHost(QHostAddress::LocalHost, port_);
          return probe.waitForConnected(100);
        },
        3000);
  }
  // Ends the broker for certain: a broker still running after the wait would take the next
  // connection, and a test of an unreachable broker would see a login instead.
  void stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (process_.waitForFinished(3000)) return;
    process_.kill();
    process_.waitForFinished(3000);
  }
  quint16 port() const { return port_; }

 private:
  QTemporaryDir dir_;
  quint16 port_;
  QProcess process_;
};

class MosquittoClientTest : public ::testing::Test, private testing::WithQtApp {
 protected:
  void SetUp() override {
    ASSERT_TRUE(broker.start()) << "the broker did not start";
    client.setHandlers({[this] { ++connects; }, [this](const MqttError& e) { errors.push_back(e); },
                        [this](const MqttMessage& m) {
                          messages.emplace_back(m.topic, m.payload);
                          retained.push_back(m.retained);
                        }});
  }

  MqttConnectOptions options(std::string password = "s3cret") const {
    MqttConnectOptions o;
    o.host = "127.0.0.1";
    o.port = broker.port();
    o.user = "ha";
    o.password = std::move(password);
    o.clientId = "trovik-test";
    o.will = MqttWill{"trovik/test/availability", "offline", true};
    return o;
  }

  bool connectAndWait() { return connectAndWait(options()); }
  bool connectAndWait(const MqttConnectOptions& o) {
    client.connect(o);
    const int before = connects;
    const std::size_t errorsBefore = errors.size();
    return testing::runLoopUntil([&] { return connects > before || errors.size() > errorsBefore; },
                                 3000) &&
           connects > before;
  }

  Broker broker;
  MosquittoMqttClient client;
  int connects = 0;
  std::vector<MqttError> errors;
  std::vector<std::pair<std::string, std::string>> messages;
  std::vector<bool> retained;
};

TEST_F(MosquittoClientTest, PublishesAndReceivesOnTheLoopThread) {
  ASSERT_TRUE(connectAndWait());
  EXPECT_TRUE(client.subscribe("trovik/test/#", 1, true));
  // One connection keeps its order: the broker has the subscription before the message.
  EXPECT_TRUE(client.publish("trovik/test/state", R"({"temperature":420})", 1, true));
  ASSERT_TRUE(testing::runLoopUntil([&] { return !messages.empty(); }, 3000));
  EXPECT_EQ(messages[0].first, "trovik/test/state");
  EXPECT_EQ(messages[0].second, R"({"temperature":420})");
  EXPECT_TRUE(errors.empty());
}

TEST_F(MosquittoClientTest, AWrongPasswordGivesAReadableReason) {
  client.connect(options("wrong"));
  ASSERT_TRUE(testing::runLoopUntil([&] { return !errors.empty(); }, 3000));
  EXPECT_EQ(connects, 0);
  EXPECT_TRUE(errors[0].kind == MqttErrorKind::NotAuthorized ||
              errors[0].kind == MqttErrorKind::BadCredentials);
  EXPECT_NE(errors[0].message.find("user name and password"), std::string::npos)
      << errors[0].message;
  // Exactly one report: the broker closing the refused socket adds none.
  testing::runLoopUntil([] { return false; }, 200);
  EXPECT_EQ(errors.size(), 1u);
}

TEST_F(MosquittoClientTest, NoBrokerListeningIsUnreachable) {
  broker.stop();
  client.connect(options());
  ASSERT_TRUE(testing::runLoopUntil([&] { return !errors.empty(); }, 3000));
  EXPECT_EQ(errors[0].kind, MqttErrorKind::Unreachable);
  EXPECT_EQ(errors[0].message, "Can't reach the broker at 127.0.0.1:" +
                                   std::to_string(broker.port()) + ": Connection refused.");
}

TEST_F(MosquittoClientTest, ABrokerRestartIsNoticedAndCanBeConnectedAgain) {
  ASSERT_TRUE(connectAndWait());
  broker.stop();
  ASSERT_TRUE(testing::runLoopUntil([&] { return !errors.empty(); }, 3000));
  EXPECT_EQ(errors[0].kind, MqttErrorKind::Lost);
  EXPECT_FALSE(client.publish("trovik/test/state", "{}", 0, false)) << "dropped while down";

  ASSERT_TRUE(broker.start());
  ASSERT_TRUE(connectAndWait()) << "no reconnect of its own: the owner connects again";
  EXPECT_EQ(connects, 2);
}

// As the program ends: "offline" published right before the client goes still reaches the
// broker.
TEST_F(MosquittoClientTest, WhatWasPublishedBeforeDestructionStillGoesOut) {
  ASSERT_TRUE(connectAndWait());
  ASSERT_TRUE(client.subscribe("trovik/test/availability", 1, true));
  {
    MosquittoMqttClient leaving;
    bool up = false;
    leaving.setHandlers({[&] { up = true; }, [](const MqttError&) {}, {}});
    MqttConnectOptions o = options();
    o.clientId = "trovik-leaving";
    leaving.connect(o);
    ASSERT_TRUE(testing::runLoopUntil([&] { return up; }, 3000));
    EXPECT_TRUE(leaving.publish("trovik/test/availability", "offline", 1, true));
  }
  ASSERT_TRUE(testing::runLoopUntil([&] { return !messages.empty(); }, 3000));
  EXPECT_EQ(messages[0],
            std::make_pair(std::string("trovik/test/availability"), std::string("offline")));
}

// The broker publishes the will when a connection ends without a disconnect: here another
// client that takes over the same client id throws this one out.
TEST_F(MosquittoClientTest, TheWillGoesOutWhenTheConnectionEndsUncleanly) {
  MosquittoMqttClient observer;
  bool up = false;
  std::vector<std::string> heard;
  observer.setHandlers({[&] { up = true; }, [](const MqttError&) {},
                        [&](const MqttMessage& m) { heard.push_back(m.payload); }});
  MqttConnectOptions o = options();
  o.clientId = "trovik-observer";
  o.will.reset();
  observer.connect(o);
  ASSERT_TRUE(testing::runLoopUntil([&] { return up; }, 3000));
  ASSERT_TRUE(observer.subscribe("trovik/test/availability", 1, true));
  ASSERT_TRUE(connectAndWait());

  MosquittoMqttClient usurper;
  usurper.setHandlers({[] {}, [](const MqttError&) {}, {}});
  MqttConnectOptions same = options();
  same.will.reset();
  usurper.connect(same);
  ASSERT_TRUE(testing::runLoopUntil([&] { return !heard.empty() && !errors.empty(); }, 3000));
  EXPECT_EQ(heard[0], "offline");
  EXPECT_EQ(errors[0].kind, MqttErrorKind::Lost);
}

TEST_F(MosquittoClientTest, NothingArrivesAfterDisconnectOrDestruction) {
  ASSERT_TRUE(connectAndWait());
  client.disconnect();
  testing::runLoopUntil([] { return false; }, 300);
  EXPECT_TRUE(errors.empty()) << "a disconnect asked for is not reported";

  bool called = false;
  {
    MosquittoMqttClient other;
    other.setHandlers({[&] { called = true; }, [&](const MqttError&) { called = true; }, {}});
    std::mutex mutex;
    std::condition_variable queuedSignal;
    bool queued = false;
    other.setQueuedHook([&] {
      const std::lock_guard lock(mutex);
      queued = true;
      queuedSignal.notify_all();
    });
    other.connect(options());
    // The broker's answer is queued for the loop, which does not run before destroying the
    // client drops it.
    std::unique_lock lock(mutex);
    ASSERT_TRUE(queuedSignal.wait_for(lock, std::chrono::seconds(3), [&] { return queued; }));
  }
  testing::runLoopUntil([] { return false; }, 300);
  EXPECT_FALSE(called);
}

// A second connection to the same broker, for publishing as someone else would.
class Publisher {
 public:
  explicit Publisher(MqttConnectOptions o) {
    client_.setHandlers({[this] { up_ = true; }, [](const MqttError&) {}, {}});
    o.clientId = "trovik-publisher";
    o.will.reset();
    client_.connect(std::move(o));
  }
  bool ready() {
    return testing::runLoopUntil([this] { return up_; }, 3000);
  }
  MosquittoMqttClient& client() { return client_; }

 private:
  MosquittoMqttClient client_;
  bool up_ = false;
};

// A command kept on the broker would run again at every connect: a subscription that asks for
// none gets none (MQTT 5), and one that does gets it marked as retained.
TEST_F(MosquittoClientTest, RetainedMessagesAreMarkedAndNotSentWhenAsked) {
  ASSERT_TRUE(connectAndWait());
  ASSERT_TRUE(client.subscribe("trovik/test/marker", 1, true));
  Publisher other(options());
  ASSERT_TRUE(other.ready());
  ASSERT_TRUE(other.client().publish("trovik/test/set/session", "ON", 1, true));
  ASSERT_TRUE(other.client().publish("trovik/test/marker", "1", 1, false));
  ASSERT_TRUE(testing::runLoopUntil([&] { return messages.size() == 1; }, 3000));

  // Published on the same connection, so the broker has the subscription first.
  ASSERT_TRUE(client.subscribe("trovik/test/set/+", 1, false));
  ASSERT_TRUE(client.publish("trovik/test/set/session", "OFF", 1, false));
  ASSERT_TRUE(testing::runLoopUntil([&] { return messages.size() >= 2; }, 3000));
  EXPECT_EQ(messages[1],
            std::make_pair(std::string("trovik/test/set/session"), std::string("OFF")));
  EXPECT_FALSE(retained[1]) << "the kept ON was not sent";

  ASSERT_TRUE(client.subscribe("trovik/test/set/#", 1, true));
  ASSERT_TRUE(testing::runLoopUntil([&] { return messages.size() == 3; }, 3000));
  EXPECT_EQ(messages[2].second, "ON");
  EXPECT_TRUE(retained[2]);
}

// A message bigger than a few kilobytes is dropped by the broker and never reaches the
// program's memory; what follows still arrives.
TEST_F(MosquittoClientTest, APayloadBeyondTheLimitIsNeverDelivered) {
  ASSERT_TRUE(connectAndWait());
  ASSERT_TRUE(client.subscribe("trovik/test/set/+", 1, false));
  Publisher other(options());
  ASSERT_TRUE(other.ready());
  ASSERT_TRUE(other.client().publish("trovik/test/set/session",
                                     std::string(std::size_t{200} << 20, 'x'), 0, false));
  ASSERT_TRUE(other.client().publish("trovik/test/set/session", "OFF", 0, false));
  // Passing 200 MB through the broker takes a while on a busy machine.
  ASSERT_TRUE(testing::runLoopUntil([&] { return !messages.empty(); }, 60000));
  EXPECT_EQ(messages[0].second, "OFF");
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_TRUE(errors.empty());
}

// A broker that speaks only MQTT 3.1.1, answering by hand: it refuses the MQTT 5 CONNECT as
// such a broker does, then takes the 3.1.1 one. It records the protocol level of each CONNECT
// and the options byte of each SUBSCRIBE.
class OldBroker {
 public:
  OldBroker() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection())
        QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] { read(*socket); });
    });
  }
  quint16 port() const { return server_.serverPort(); }
  std::vector<int> levels;
  std::vector<int> subscribeOptions;

 private:
  // CONNECT: 0x10, one length byte, 00 04 "MQTT", the level. SUBSCRIBE: 0x82, one length
  // byte, packet id, topic, options (the last byte).
  void read(QTcpSocket& socket) {
    const QByteArray packet = socket.readAll();
    if (packet.size() < 9) return;
    const auto type = static_cast<unsigned char>(packet[0]);
    if (type == 0x10) {
      const int level = packet[8];
      levels.push_back(level);
      socket.write(QByteArray::fromHex(level == 4 ? "20020000" : "20020001"));
      if (level != 4) socket.disconnectFromHost();
    } else if (type == 0x82) {
      subscribeOptions.push_back(static_cast<unsigned char>(packet.back()));
    }
  }
  QTcpServer server_;
};

TEST_F(MosquittoClientTest, ABrokerOfMqtt311IsSpokenTo) {
  OldBroker old;
  MqttConnectOptions o = options();
  o.port = old.port();
  ASSERT_TRUE(connectAndWait(o)) << (errors.empty() ? "" : errors[0].message);
  EXPECT_EQ(old.levels, (std::vector<int>{5, 4}));
  ASSERT_TRUE(client.subscribe("trovik/test/set/+", 1, false));
  ASSERT_TRUE(testing::runLoopUntil([&] { return !old.subscribeOptions.empty(); }, 3000));
  EXPECT_EQ(old.subscribeOptions[0], 1) << "QoS alone: 3.1.1 has no subscription options";
  EXPECT_TRUE(errors.empty());
}

// TLS with the system's certificate store (here SSL_CERT_FILE, which OpenSSL reads in its
// place) and the certificate's host name checked.
class MosquittoTlsTest : public ::testing::Test, private testing::WithQtApp {
 protected:
  void SetUp() override {
    ASSERT_TRUE(certificate.has_value()) << "openssl made no certificate";
    ASSERT_TRUE(broker.start()) << "the broker did not start";
    client.setHandlers({[this] { ++connects; }, [this](const MqttError& e) { errors.push_back(e); },
                        [this](const MqttMessage& m) { payloads.push_back(m.payload); }});
  }
  void TearDown() override { qunsetenv("SSL_CERT_FILE"); }

  MqttConnectOptions options(std::string host) const {
    MqttConnectOptions o;
    o.host = std::move(host);
    o.port = broker.port();
    o.user = "ha";
    o.password = "s3cret";
    o.clientId = "trovik-tls";
    o.tls = true;
    return o;
  }
  bool answered() {
    return testing::runLoopUntil([&] { return connects > 0 || !errors.empty(); }, 5000);
  }

  QTemporaryDir dir;
  std::optional<TestCertificate> certificate = makeCertificate(dir);
  Broker broker{certificate};
  MosquittoMqttClient client;
  int connects = 0;
  std::vector<MqttError> errors;
  std::vector<std::string> payloads;
};

TEST_F(MosquittoTlsTest, ConnectsToATrustedBrokerByItsName) {
  qputenv("SSL_CERT_FILE", certificate->cert.toLocal8Bit());
  client.connect(options("localhost"));
  ASSERT_TRUE(answered());
  ASSERT_EQ(connects, 1) << (errors.empty() ? "" : errors[0].message);
  ASSERT_TRUE(client.subscribe("trovik/test/#", 1, true));
  ASSERT_TRUE(client.publish("trovik/test/state", "{}", 1, false));
  ASSERT_TRUE(testing::runLoopUntil([&] { return !payloads.empty(); }, 3000));
  EXPECT_EQ(payloads[0], "{}");
}

TEST_F(MosquittoTlsTest, RefusesAnUntrustedCertificateOrAnotherName) {
  const std::pair<const char*, bool> cases[] = {{"localhost", false}, {"127.0.0.1", true}};
  for (const auto& [host, trusted] : cases) {
    SCOPED_TRACE(host);
    if (trusted)
      qputenv("SSL_CERT_FILE", certificate->cert.toLocal8Bit());
    else
      qunsetenv("SSL_CERT_FILE");
    errors.clear();
    client.connect(options(host));
    ASSERT_TRUE(answered());
    EXPECT_EQ(connects, 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].kind, MqttErrorKind::Unreachable);
    EXPECT_EQ(errors[0].message, "No secure (TLS) connection to the broker at " +
                                     std::string(host) + ":" + std::to_string(broker.port()) +
                                     ": its certificate is not trusted here or not made out to " +
                                     host + ", or the port does not speak TLS.");
  }
}

}  // namespace
}  // namespace trovik::host::net
