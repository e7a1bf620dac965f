/*
 * Reports a widget's visibility and focus by listening to its native QWindow, after one direct
 * call with the current value.
 */
#include "host/lib/window_visibility.h"

#include <QWidget>
#include <QWindow>

namespace trovik::host {
namespace {

bool onScreen(QWindow::Visibility v) {
  return v != QWindow::Hidden && v != QWindow::Minimized;
}

QWindow* nativeWindow(QWidget& window) {
  if (window.windowHandle() == nullptr) window.winId();  // creates the native window
  return window.windowHandle();
}

}  // namespace

void followWindowVisibility(QWidget& window, std::function<void(bool visible)> changed) {
  QWindow* handle = nativeWindow(window);
  // This call must precede the connect, which moves the callback away.
  changed(onScreen(handle->visibility()));
  QObject::connect(handle, &QWindow::visibilityChanged, handle,
                   [changed = std::move(changed)](QWindow::Visibility v) { changed(onScreen(v)); });
}

void followWindowFocus(QWidget& window, std::function<void(bool focused)> changed) {
  QWindow* handle = nativeWindow(window);
  changed(handle->isActive());
  // The handle is also the connection's context, so the callback, which uses it, is disconnected
  // when the handle is destroyed.
  QObject::connect(handle, &QWindow::activeChanged, handle,
                   [handle, changed = std::move(changed)] { changed(handle->isActive()); });
}

}  // namespace trovik::host
