#include "host/lib/main_window.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QWebEnginePage>

#include "host/lib/window_state_file.h"
#include "tests/host_lib/qt_application.h"

namespace trovik::host {
namespace {

class MainWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::qtApplication(); }
  QTemporaryDir folder;
  QWebEnginePage page;
};

TEST_F(MainWindowTest, FirstStartHasTheConfiguredSizeAndMinimum) {
  MainWindow window(&page, folder.path());
  EXPECT_EQ(window.size(), QSize(460, 900));
  EXPECT_EQ(window.minimumSize(), QSize(320, 360));
  EXPECT_EQ(window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Trovik Switch Controller"));
  EXPECT_EQ(page.backgroundColor(), QColor(0x0e, 0x10, 0x16));
}

TEST_F(MainWindowTest, RestoresSizePositionAndMaximisedStateSavedAtClose) {
  QPoint inside;
  {
    MainWindow window(&page, folder.path());
    window.show();
    window.resize(700, 640);
    window.move(40, 30);
    inside = window.geometry().topLeft();  // the position saved is the inside corner's
    window.close();                        // saves
  }
  EXPECT_EQ(loadWindowState(folder.path(), QStringLiteral("main")),
            (WindowState{inside.x(), inside.y(), 700, 640, false}));
  ASSERT_TRUE(saveWindowState(folder.path(), QStringLiteral("main"), {40, 30, 700, 640, true}));
  MainWindow again(&page, folder.path());
  EXPECT_EQ(again.geometry(), QRect(40, 30, 700, 640));
  again.showRestored();
  EXPECT_TRUE(again.isMaximized());
  // A maximised window keeps its normal size for the next start.
  again.close();
  const auto saved = loadWindowState(folder.path(), QStringLiteral("main"));
  ASSERT_TRUE(saved);
  EXPECT_TRUE(saved->maximized);
  EXPECT_EQ(QSize(saved->width, saved->height), QSize(700, 640));
}

// Whatever frame the platform draws, what is saved is what the next start restores, so the
// window does not creep: three starts in a row keep the same state, normal and maximised.
TEST_F(MainWindowTest, SavedStateSurvivesThreeRestartsUnchanged) {
  for (bool maximized : {false, true}) {
    const WindowState start{40, 30, 700, 640, maximized};
    ASSERT_TRUE(saveWindowState(folder.path(), QStringLiteral("main"), start));
    for (int run = 1; run <= 3; ++run) {
      MainWindow window(&page, folder.path());
      window.showRestored();
      QCoreApplication::processEvents();
      ASSERT_EQ(window.isMaximized(), maximized);
      window.close();
      EXPECT_EQ(loadWindowState(folder.path(), QStringLiteral("main")), start)
          << (maximized ? "maximised" : "normal") << ", start " << run;
    }
  }
}

TEST_F(MainWindowTest, FullScreenIsNotSavedAsSuch) {
  {
    MainWindow window(&page, folder.path());
    window.resize(500, 600);
    window.showFullScreen();
    window.close();
  }
  MainWindow again(&page, folder.path());
  again.showRestored();
  EXPECT_FALSE(again.isFullScreen());
  EXPECT_FALSE(again.isMaximized());
}

}  // namespace
}  // namespace trovik::host
