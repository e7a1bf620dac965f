#pragma once

#include <functional>

#include "app/app_settings.h"
#include "core/clock.h"

namespace trovik::app {

// Sends local settings changes to the community account once they have been quiet for 1.5 s,
// while the community features and settings sync are on. Remote changes are never sent back.
class SettingsPush {
 public:
  static constexpr Duration QUIET{1500};

  struct Hooks {
    std::function<bool()> enabled;  // community on and settings sync on
    std::function<void(const AppSettings&)> push;
  };

  SettingsPush(Clock& clock, Hooks hooks) : timer_(clock), hooks_(std::move(hooks)) {}

  void changed(const AppSettings& settings, SettingsSource source);
  // Drops a send that waits for the quiet time.
  void cancel() { timer_.cancel(); }

 private:
  Timer timer_;
  Hooks hooks_;
};

}  // namespace trovik::app
