#include "host/lib/window_visibility.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "tests/host_lib/qt_application.h"

namespace trovik::host {
namespace {

TEST(WindowVisibility, FollowsShowingAndHidingTheWindow) {
  testing::qtApplication();
  // Outlives the window: closing it at its end is a visibility change the callback records.
  std::vector<bool> seen;
  QWidget window;
  window.show();
  followWindowVisibility(window, [&](bool visible) { seen.push_back(visible); });
  window.hide();
  QCoreApplication::processEvents();
  window.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
}

}  // namespace
}  // namespace trovik::host
