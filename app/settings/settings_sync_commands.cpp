/*
 * Offers the settings sync state to the page as one command, answered from the live model at each
 * call.
 */
#include "app/settings/settings_sync_commands.h"

#include "app/page_commands.h"

namespace trovik::app {

void registerSettingsSyncCommands(CommandTable& table, SettingsSync& sync) {
  table.add(CMD_SETTINGS_SYNC_GET_STATE, pageArgs(CMD_SETTINGS_SYNC_GET_STATE),
            [&sync](Json) -> Task<CommandResult> { co_return sync.toJson(); });
}

}  // namespace trovik::app
