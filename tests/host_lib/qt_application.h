#pragma once

#include <unistd.h>

#include <QApplication>

namespace trovik::testing {

// One application for the whole test program, on the offscreen platform (no display).
inline QApplication& qtApplication() {
  static int argc = 1;
  static char name[] = "tests_host_lib";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return new QApplication(argc, argv);
  }();
  return *app;
}

}  // namespace trovik::testing
