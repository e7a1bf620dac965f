#pragma once

#include <unistd.h>

#include <QApplication>

#include "host/lib/asset_scheme.h"

namespace trovik::testing {

// One application for the whole test program, on the offscreen platform (no display), with
// the page's scheme registered.
inline QApplication& qtApplication() {
  static int argc = 1;
  static char name[] = "tests_host_lib";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    host::registerAssetScheme();  // as the program does: before the application exists
    return new QApplication(argc, argv);
  }();
  return *app;
}

}  // namespace trovik::testing
