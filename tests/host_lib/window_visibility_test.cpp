#include "host/lib/window_visibility.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "tests/host_lib/qt_application.h"

namespace trovik::host {
namespace {

TEST(WindowVisibility, FollowsShowingAndHidingTheWindow) {
  testing::qtApplication();
  QWidget window;
  window.show();
  std::vector<bool> seen;
  followWindowVisibility(window, [&](bool visible) { seen.push_back(visible); });
  window.hide();
  QCoreApplication::processEvents();
  window.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
}

}  // namespace
}  // namespace trovik::host
