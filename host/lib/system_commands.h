#pragma once

#include <functional>
#include <string>

#include "core/command_table.h"

// Host commands that reach the operating system: opening an address in the system's
// browser or mail program, and restarting the process (after an update).
namespace trovik::host {

inline constexpr const char* CMD_OPENER_OPEN = "opener_open";
inline constexpr const char* CMD_PROCESS_RESTART = "process_restart";

struct SystemActions {
  std::function<bool(const std::string& url)> openUrl;  // false when the system refused it
  std::function<void()> restart;
};

// Registers opener_open {url} (only http, https, mailto and tel addresses) and
// process_restart {}.
void addSystemCommands(CommandTable& table, const SystemActions& actions);

}  // namespace trovik::host
