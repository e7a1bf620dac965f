#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (a desktop session ending, systemd, kill, Ctrl-C) reach the
// event loop as an ordinary call, so the program ends the way it does when its window is
// closed. The handler only writes the signal number to a pipe that the loop watches; a second
// signal while quitting ends the process at once, as it would without this.
namespace trovik::host {

class QuitSignals final : public QObject {
  Q_OBJECT
 public:
  // `onSignal` runs on the thread that owns this object with the signal's number.
  explicit QuitSignals(std::function<void(int)> onSignal, QObject* parent = nullptr);
  ~QuitSignals() override;
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

 private:
  void drain();

  std::function<void(int)> onSignal_;
  int readFd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace trovik::host
