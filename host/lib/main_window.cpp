#include "host/lib/main_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include "host/lib/app_identity.h"
#include "host/lib/window_state_file.h"

namespace trovik::host {

inline constexpr QRgb BACKGROUND = 0x0e1016;

MainWindow::MainWindow(QWebEnginePage* page, QString stateFolder)
    : stateFolder_(std::move(stateFolder)) {
  setPage(page);
  setWindowTitle(QString::fromLatin1(PRODUCT_NAME));
  setMinimumSize(MIN_WIDTH, MIN_HEIGHT);
  resize(INITIAL_WIDTH, INITIAL_HEIGHT);
  // The page's own background, so the window never flashes white while the page loads.
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(BACKGROUND));
  setPalette(palette);
  setAutoFillBackground(true);
  page->setBackgroundColor(QColor(BACKGROUND));
  applySavedState();
}

void MainWindow::applySavedState() {
  const auto saved = loadWindowState(stateFolder_, QString::fromLatin1(WINDOW_LABEL));
  if (!saved) return;  // first start or unreadable file: the configured size, system-placed
  // A position on no current screen (a monitor was unplugged) is left to the system.
  if (QGuiApplication::screenAt(QPoint(saved->x, saved->y)) != nullptr)
    setGeometry(saved->x, saved->y, saved->width, saved->height);  // the inside, as saved
  else
    resize(saved->width, saved->height);
  maximizeOnShow_ = saved->maximized;
}

void MainWindow::showRestored() {
  if (maximizeOnShow_)
    showMaximized();
  else
    show();
}

void MainWindow::bringToFront() {
  if (isMinimized()) setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  if (!isVisible()) showRestored();
  raise();
  activateWindow();
}

WindowState MainWindow::currentState() const {
  const bool maximized = windowState().testFlag(Qt::WindowMaximized);
  // Maximised or full screen: keep the normal geometry for the next start.
  const bool normal = !maximized && !isFullScreen();
  const QRect inner = normal ? geometry() : normalGeometry();
  // The inside corner, the same one applySavedState restores: a maximised window's normal
  // geometry has no frame corner, and mixing the two corners made the window creep by the
  // frame's size on every start.
  const QPoint at = inner.topLeft();
  return WindowState{at.x(), at.y(), inner.width(), inner.height(), maximized};
}

void MainWindow::closeEvent(QCloseEvent* event) {
  saveWindowState(stateFolder_, QString::fromLatin1(WINDOW_LABEL), currentState());
  QWebEngineView::closeEvent(event);
  if (event->isAccepted()) Q_EMIT closed();
}

}  // namespace trovik::host
