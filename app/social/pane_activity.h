#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/listener_list.h"
#include "core/subscription.h"

namespace trovik::app {

// The one busy mark and error line of the Social view's panes (the account, the display name,
// the friends and the rigs): one action at a time; an action clears the line as it starts and
// its failure shows there, whichever part of the pane it came from, so an older error never
// hides a newer one.
class PaneActivity {
 public:
  PaneActivity() = default;
  PaneActivity(const PaneActivity&) = delete;
  PaneActivity& operator=(const PaneActivity&) = delete;

  // False (the action does not run) while another runs.
  bool begin();
  // The action ended; a failure it names replaces the line (one it showed on the way stays).
  void end(std::optional<std::string> error = std::nullopt);
  // A failure outside an action, or on the way through one.
  void showError(std::string text);
  void clearError();

  bool busy() const { return busy_; }
  const std::optional<std::string>& error() const { return error_; }
  Subscription onChanged(std::function<void()> listener) {
    return changed_.add(std::move(listener));
  }

 private:
  bool busy_ = false;
  std::optional<std::string> error_;
  ListenerList<void()> changed_;
};

}  // namespace trovik::app
