#pragma once

#include <chrono>

#include "core/command_table.h"

// The one step the program takes after its event loop ends: the rig link is closed properly
// (the rig stops streaming and is free for another central at once), within a time limit so a
// radio that does not answer cannot hold the exit.
namespace trovik::host {

void releaseRigLink(CommandTable& commands, std::chrono::milliseconds limit);

}  // namespace trovik::host
