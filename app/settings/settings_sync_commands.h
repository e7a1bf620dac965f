#pragma once

#include "app/settings/settings_sync.h"
#include "core/command_table.h"

namespace trovik::app {

// "settings_sync_get_state"; the model's changes reach the page as "settings_sync:state".
void registerSettingsSyncCommands(CommandTable& table, SettingsSync& sync);

}  // namespace trovik::app
