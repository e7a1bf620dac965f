#pragma once

#include <chrono>

#include "core/command_table.h"
#include "core/task.h"

// The steps the program takes after its event loop ends, each within a time limit so a radio
// or a network that does not answer cannot hold the exit: the rig link is closed properly
// (the rig stops streaming and is free for another central at once), and the automation
// channels stop (the backend hears that remote control is no longer live here).
namespace trovik::host {

void releaseRigLink(CommandTable& commands, std::chrono::milliseconds limit);

// Runs the event loop until `step` is done or the limit has passed.
void finishBeforeExit(Task<void> step, std::chrono::milliseconds limit);

}  // namespace trovik::host
