/*
 * Keeps a busy mark and an error text and tells the listeners of changes; a begin() that returned
 * true needs an end(), or later ones are refused.
 */
#include "app/social/pane_activity.h"

#include <utility>

namespace trovik::app {

bool PaneActivity::begin() {
  if (busy_) return false;
  busy_ = true;
  error_.reset();
  changed_.notify();
  return true;
}

void PaneActivity::end(std::optional<std::string> error) {
  busy_ = false;
  if (error) error_ = std::move(error);
  changed_.notify();
}

void PaneActivity::showError(std::string text) {
  error_ = std::move(text);
  changed_.notify();
}

void PaneActivity::clearError() {
  if (!error_) return;
  error_.reset();
  changed_.notify();
}

}  // namespace trovik::app
