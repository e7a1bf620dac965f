#pragma once

#include <QWebEngineView>

#include "host/lib/window_state.h"

// The one window, "main": the web view at 460 × 900 (at least 320 × 360), placed by the
// system, dark from the first frame. It restores its saved size, position and maximised
// state when created and saves them when closed.
namespace trovik::host {

class MainWindow final : public QWebEngineView {
  Q_OBJECT
 public:
  MainWindow(QWebEnginePage* page, QString stateFolder);

  // Shows the window as the saved state says (maximised or not).
  void showRestored();
  // Another start of the program asked for this window: shown, out of the task bar if it
  // was minimised, above the other windows and focused.
  void bringToFront();
  WindowState currentState() const;

 Q_SIGNALS:
  // The user closed the window (after its state was saved): the program ends, whatever
  // other windows (the tipping widget's) are still open.
  void closed();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void applySavedState();

  QString stateFolder_;
  bool maximizeOnShow_ = false;
};

}  // namespace trovik::host
