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
#include <optional>
#include <thread>

#include "tests/host_update/qt_core_app.h"

namespace trovik::host::net {
namespace {

constexpr const char* BROKER = "/usr/sbin/mosquitto";
constexpr const char* PASSWD = "/usr/bin/mosquitto_passwd";

quint16 freePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

// Debian's mosquitto on 127.0.0.1 and a free port, with one user and no anonymous access.
class Broker {
 public:
  Broker() : port_(freePort()) {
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
    if (!QFile::exists(QString::fromLatin1(BROKER)) || !QFile::exists(QString::fromLatin1(PASSWD)))
      GTEST_SKIP() << BROKER << " or " << PASSWD
                   << " is missing: install the mosquitto package to run this test";
    ASSERT_TRUE(broker.start()) << "the broker did not start";
    client.setHandlers({[this] { ++connects; }, [this](const MqttError& e) { errors.push_back(e); },
                        [this](const std::string& topic, const std::string& payload) {
                          messages.emplace_back(topic, payload);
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

  bool connectAndWait() {
    client.connect(options());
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
};

TEST_F(MosquittoClientTest, PublishesAndReceivesOnTheLoopThread) {
  ASSERT_TRUE(connectAndWait());
  EXPECT_TRUE(client.subscribe("trovik/test/#", 1));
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
  ASSERT_TRUE(client.subscribe("trovik/test/availability", 1));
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
  observer.setHandlers(
      {[&] { up = true; }, [](const MqttError&) {},
       [&](const std::string&, const std::string& payload) { heard.push_back(payload); }});
  MqttConnectOptions o = options();
  o.clientId = "trovik-observer";
  o.will.reset();
  observer.connect(o);
  ASSERT_TRUE(testing::runLoopUntil([&] { return up; }, 3000));
  ASSERT_TRUE(observer.subscribe("trovik/test/availability", 1));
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
    other.connect(options());
    // Gives the worker time to post the broker's answer, which destroying the client drops
    // (the loop does not run meanwhile).
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  testing::runLoopUntil([] { return false; }, 300);
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace trovik::host::net
