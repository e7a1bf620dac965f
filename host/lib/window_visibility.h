#pragma once

#include <functional>

class QWidget;

// Tells whether the window is on screen: hidden or minimised counts as not visible (the
// page's "background"). Call once the window has been shown; `changed` gets the current
// value at once and every change after.
namespace trovik::host {

void followWindowVisibility(QWidget& window, std::function<void(bool visible)> changed);
// Tells whether the window has the keyboard focus (is the active window), at once and on
// every change.
void followWindowFocus(QWidget& window, std::function<void(bool focused)> changed);

}  // namespace trovik::host
