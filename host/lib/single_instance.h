#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <chrono>

// One running copy per user. The first start holds a lock file in the user's runtime folder
// and listens on a local socket beside it; a later start finds the lock held, asks the first
// through the socket to bring its window to the front, and ends. Two copies would fight over
// the rig, over 127.0.0.1:8787 and over one MQTT client id.
namespace trovik::host {

// What claiming the program found.
enum class InstanceClaim {
  First,       // this process is the running copy
  HandedOver,  // another copy runs and was asked to show its window
  NoAnswer,    // another copy holds the lock but did not answer within the wait
  Unchecked,   // the lock could not be taken or tested (the folder is not writable): run
};

class SingleInstance final : public QObject {
  Q_OBJECT
 public:
  // `folder` is the user's runtime folder; the lock and the socket are named after `name`.
  SingleInstance(const QString& folder, const QString& name);
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;
  ~SingleInstance() override;

  // Takes the lock, or asks the copy that holds it to come to the front, waiting at most
  // `wait` for its answer (it may be starting up and not listening yet).
  InstanceClaim claim(std::chrono::milliseconds wait);
  // Gives the lock and the socket up, so that a copy started now runs (a restart).
  void release();

  QString lockPath() const;
  QString socketPath() const;

 Q_SIGNALS:
  // A later start asked for the window.
  void activationRequested();

 private:
  void listen();
  void serve(class QLocalSocket* peer);
  static bool askToActivate(const QString& path, std::chrono::milliseconds wait);

  QString folder_;
  QString name_;
  QLockFile lock_;
  QLocalServer server_;
};

// The user's runtime folder ($XDG_RUNTIME_DIR, or the folder Qt makes in its place).
QString runtimeFolder();

}  // namespace trovik::host
