/*
 * Waits out the quiet time after a local change, then asks enabled() again, as it may have changed
 * meanwhile.
 */
#include "app/settings/settings_push.h"

namespace trovik::app {

void SettingsPush::changed(const AppSettings& settings, SettingsSource source) {
  if (source != SettingsSource::Local || !hooks_.enabled()) return;
  timer_.start(QUIET, [this, settings] {
    if (hooks_.enabled()) hooks_.push(settings);
  });
}

}  // namespace trovik::app
