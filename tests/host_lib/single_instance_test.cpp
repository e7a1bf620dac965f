#include "host/lib/single_instance.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <future>

#include "tests/host_lib/qt_application.h"

namespace trovik::host {
namespace {

using namespace std::chrono_literals;

const QString NAME = QStringLiteral("com.trovik.dabber.desktop");

// A later start, claiming from a thread of its own while this one runs the event loop that
// the running copy answers on.
InstanceClaim claimMeanwhile(const QString& folder, std::chrono::milliseconds wait) {
  auto later = std::async(std::launch::async, [&folder, wait] {
    SingleInstance second(folder, NAME);
    return second.claim(wait);
  });
  while (later.wait_for(0s) != std::future_status::ready)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return later.get();
}

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::qtApplication();
    ASSERT_TRUE(dir.isValid());
  }
  QString folder() const { return dir.path(); }

  QTemporaryDir dir;
};

TEST_F(SingleInstanceTest, ALaterStartBringsTheRunningWindowUpAndEnds) {
  SingleInstance first(folder(), NAME);
  ASSERT_EQ(first.claim(1s), InstanceClaim::First);
  QSignalSpy asked(&first, &SingleInstance::activationRequested);
  EXPECT_EQ(claimMeanwhile(folder(), 5s), InstanceClaim::HandedOver);
  EXPECT_EQ(asked.count(), 1);
  EXPECT_EQ(claimMeanwhile(folder(), 5s), InstanceClaim::HandedOver) << "and every later one";
  EXPECT_EQ(asked.count(), 2);
}

// The lock is held for the program's life: its age never makes it stale.
TEST_F(SingleInstanceTest, ALockHeldForHoursStillBelongsToTheRunningCopy) {
  SingleInstance first(folder(), NAME);
  ASSERT_EQ(first.claim(1s), InstanceClaim::First);
  const QByteArray path = QFile::encodeName(first.lockPath());
  const utimbuf hoursAgo{std::time(nullptr) - 5 * 3600, std::time(nullptr) - 5 * 3600};
  ASSERT_EQ(::utime(path.constData(), &hoursAgo), 0);
  EXPECT_EQ(claimMeanwhile(folder(), 5s), InstanceClaim::HandedOver);
  EXPECT_TRUE(QFile::exists(first.lockPath()));
}

// What a copy that crashed leaves: its lock file (with its number, or half-written) and its
// socket file. The next start runs, and later starts reach it.
TEST_F(SingleInstanceTest, WhatACrashedCopyLeftBehindDoesNotKeepTheNextStartOut) {
  const QStringList leftovers = {QStringLiteral("999999\ntrovik_controller\n\n"), QString()};
  for (const QString& lockText : leftovers) {
    SingleInstance probe(folder(), NAME);
    for (const QString& path : {probe.lockPath(), probe.socketPath()}) {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(path == probe.lockPath() ? lockText.toUtf8() : QByteArray("stale"));
    }
    SingleInstance next(folder(), NAME);
    ASSERT_EQ(next.claim(1s), InstanceClaim::First) << lockText.toStdString();
    EXPECT_EQ(claimMeanwhile(folder(), 5s), InstanceClaim::HandedOver);
    next.release();
  }
}

// Before a restart the program gives the lock up: the new process must run, not hand over.
TEST_F(SingleInstanceTest, AfterReleaseTheNextStartRuns) {
  SingleInstance first(folder(), NAME);
  ASSERT_EQ(first.claim(1s), InstanceClaim::First);
  first.release();
  SingleInstance next(folder(), NAME);
  EXPECT_EQ(next.claim(1s), InstanceClaim::First);
}

// A running copy that never answers (stopped, say) keeps the later start out all the same.
TEST_F(SingleInstanceTest, AHolderThatDoesNotAnswerKeepsTheLaterStartOut) {
  SingleInstance first(folder(), NAME);
  ASSERT_EQ(first.claim(1s), InstanceClaim::First);
  SingleInstance second(folder(), NAME);  // no event loop runs: the first cannot answer
  EXPECT_EQ(second.claim(200ms), InstanceClaim::NoAnswer);
}

TEST_F(SingleInstanceTest, OnlyTheActivateLineBringsTheWindowUp) {
  SingleInstance first(folder(), NAME);
  ASSERT_EQ(first.claim(1s), InstanceClaim::First);
  QSignalSpy asked(&first, &SingleInstance::activationRequested);
  const auto send = [&](const QByteArray& bytes) {
    auto peer = std::async(std::launch::async, [&] {
      QLocalSocket socket;
      socket.connectToServer(first.socketPath());
      if (!socket.waitForConnected(2000)) return QByteArray("no connection");
      socket.write(bytes);
      socket.waitForBytesWritten(2000);
      QByteArray reply;
      while (socket.waitForReadyRead(2000)) reply += socket.readAll();
      return reply;
    });
    while (peer.wait_for(0s) != std::future_status::ready)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return peer.get();
  };
  EXPECT_EQ(send("show me\n"), QByteArray());
  EXPECT_EQ(send(QByteArray(200, 'a')), QByteArray());
  EXPECT_EQ(asked.count(), 0);
  EXPECT_EQ(send("activate\n"), QByteArray("shown\n"));
  EXPECT_EQ(asked.count(), 1);
}

TEST_F(SingleInstanceTest, AFolderThatCannotHoldTheLockLetsTheProgramRun) {
  SingleInstance instance(QStringLiteral("/dev/null/nowhere"), NAME);
  EXPECT_EQ(instance.claim(200ms), InstanceClaim::Unchecked);
}

}  // namespace
}  // namespace trovik::host
