#pragma once

#include "core/command_table.h"
#include "host/local_server/local_control_server.h"

namespace trovik::local {

// Registers local_configure, local_publish_state, local_call_count and local_command_result.
// They run synchronously and take the server's locks only briefly.
void registerLocalCommands(CommandTable& table, LocalControlServer& server);

}  // namespace trovik::local
