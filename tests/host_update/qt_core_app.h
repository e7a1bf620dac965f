#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

namespace trovik::testing {

// One application object for the whole test program.
inline QCoreApplication& qtCoreApp() {
  static int argc = 1;
  static char name[] = "tests_host_update";
  static char* argv[] = {name, nullptr};
  static auto* app = new QCoreApplication(argc, argv);
  return *app;
}

// A base that makes the application exist before a fixture's Qt members.
struct WithQtApp {
  WithQtApp() { qtCoreApp(); }
};

// Runs the Qt loop until `done` holds (the network answers on the loop), at most maxMs.
inline bool runLoopUntil(const std::function<bool()>& done, int maxMs = 20000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < maxMs)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  return done();
}

}  // namespace trovik::testing
