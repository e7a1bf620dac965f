#include "host/lib/window_visibility.h"

#include <QWidget>
#include <QWindow>

namespace trovik::host {
namespace {

bool onScreen(QWindow::Visibility v) {
  return v != QWindow::Hidden && v != QWindow::Minimized;
}

}  // namespace

void followWindowVisibility(QWidget& window, std::function<void(bool visible)> changed) {
  QWindow* handle = window.windowHandle();
  if (handle == nullptr) {
    window.winId();  // creates the native window
    handle = window.windowHandle();
  }
  changed(onScreen(handle->visibility()));
  QObject::connect(handle, &QWindow::visibilityChanged, handle,
                   [changed = std::move(changed)](QWindow::Visibility v) { changed(onScreen(v)); });
}

}  // namespace trovik::host
