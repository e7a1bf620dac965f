#pragma once

#include "app/social/remote_pane_model.h"
#include "core/command_table.h"

// The remote control pane's page commands and its "remote:state" event.
namespace trovik::app {

// Registers remote_* and publishes "remote:state" whenever the pane's state changes.
void registerRemotePaneCommands(CommandTable& table, RemotePaneModel& model);

}  // namespace trovik::app
