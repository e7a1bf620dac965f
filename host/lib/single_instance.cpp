#include "host/lib/single_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include "host/lib/host_log.h"

namespace trovik::host {
namespace {

// The one request and its answer, each a line.
constexpr char ACTIVATE[] = "activate\n";
constexpr char SHOWN[] = "shown\n";
constexpr qint64 LINE_LIMIT = 64;
// A peer that sends no whole line in this time is dropped.
constexpr int PEER_LIMIT_MS = 5000;
// Between two tries while the running copy is starting (lock taken, socket not yet open).
constexpr unsigned long RETRY_MS = 50;

int msLeft(const QDeadlineTimer& deadline) {
  return static_cast<int>(std::max<qint64>(0, deadline.remainingTime()));
}

}  // namespace

QString runtimeFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

SingleInstance::SingleInstance(const QString& folder, const QString& name)
    : folder_(folder), name_(name), lock_(QDir(folder).filePath(name + QStringLiteral(".lock"))) {
  // Held for the program's life: only a holder that is no longer running makes it stale,
  // never the lock file's age.
  lock_.setStaleLockTime(0);
  connect(&server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* peer = server_.nextPendingConnection()) serve(peer);
  });
}

SingleInstance::~SingleInstance() {
  release();
}

QString SingleInstance::lockPath() const {
  return QDir(folder_).filePath(name_ + QStringLiteral(".lock"));
}

QString SingleInstance::socketPath() const {
  return QDir(folder_).filePath(name_ + QStringLiteral(".socket"));
}

InstanceClaim SingleInstance::claim(std::chrono::milliseconds wait) {
  const QDeadlineTimer deadline(wait);
  for (;;) {
    if (lock_.tryLock(0)) {
      listen();
      return InstanceClaim::First;
    }
    if (lock_.error() != QLockFile::LockFailedError) {
      qCWarning(hostLog) << "cannot tell whether the program already runs:" << lockPath();
      return InstanceClaim::Unchecked;
    }
    if (askToActivate(socketPath(), std::chrono::milliseconds(msLeft(deadline))))
      return InstanceClaim::HandedOver;
    // A lock file nobody holds open (one left half-written, say) goes; a running holder keeps
    // its file locked, so its lock stays.
    if (lock_.removeStaleLockFile()) continue;
    // The holder is starting and not listening yet, or has just ended: try both again.
    if (deadline.hasExpired()) return InstanceClaim::NoAnswer;
    QThread::msleep(std::min<unsigned long>(RETRY_MS, msLeft(deadline)));
  }
}

void SingleInstance::release() {
  server_.close();
  if (lock_.isLocked()) lock_.unlock();
}

void SingleInstance::listen() {
  QDir().mkpath(folder_);
  // A socket file left by a copy that ended without removing it would refuse the listen.
  QLocalServer::removeServer(socketPath());
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_.listen(socketPath()))
    qCWarning(hostLog) << "later starts cannot reach this one:" << server_.errorString();
}

// One line from a later start: "activate" brings the window up and is answered "shown".
void SingleInstance::serve(QLocalSocket* peer) {
  peer->setParent(this);
  connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
  auto* limit = new QTimer(peer);  // owned by the peer, and gone with it
  limit->setSingleShot(true);
  connect(limit, &QTimer::timeout, peer, [peer] {
    peer->abort();
    peer->deleteLater();
  });
  limit->start(PEER_LIMIT_MS);
  connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
    if (!peer->canReadLine()) {
      if (peer->bytesAvailable() > LINE_LIMIT) peer->abort();
      return;
    }
    const bool activate = peer->readLine(LINE_LIMIT + 1) == ACTIVATE;
    if (activate) peer->write(SHOWN);
    peer->disconnectFromServer();
    if (activate) Q_EMIT activationRequested();
  });
}

bool SingleInstance::askToActivate(const QString& path, std::chrono::milliseconds wait) {
  const QDeadlineTimer deadline(wait);
  QLocalSocket socket;
  socket.connectToServer(path);
  if (!socket.waitForConnected(msLeft(deadline))) return false;
  socket.write(ACTIVATE);
  if (!socket.waitForBytesWritten(msLeft(deadline))) return false;
  QByteArray reply;
  while (!reply.contains('\n') && reply.size() <= LINE_LIMIT) {
    if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(msLeft(deadline))) return false;
    reply += socket.read(LINE_LIMIT + 1 - reply.size());
  }
  return reply == SHOWN;
}

}  // namespace trovik::host
