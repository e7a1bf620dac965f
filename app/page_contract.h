#pragma once

#include <vector>

#include "core/command_table.h"

// The page's contract with the host, C++ side: the application's commands with their
// argument members and the events the page listens to. ui/src/contract/page_contract.json
// declares the same; the tests of both sides check against it.
namespace trovik::app {

inline constexpr const char* CMD_RIG_GET_STATE = "rig_get_state";
inline constexpr const char* CMD_RIG_CONNECT = "rig_connect";
inline constexpr const char* CMD_RIG_DISCONNECT = "rig_disconnect";
inline constexpr const char* CMD_RIG_START_HEAT = "rig_start_heat";
inline constexpr const char* CMD_RIG_STOP_HEAT = "rig_stop_heat";
inline constexpr const char* CMD_UI_GET_STATE = "ui_get_state";
inline constexpr const char* CMD_ERROR_DISMISS = "error_dismiss";
inline constexpr const char* CMD_CHOOSER_PICK = "chooser_pick";
inline constexpr const char* CMD_CHOOSER_CANCEL = "chooser_cancel";
// Registered by the host (host/lib/system_commands.h) under the same names.
inline constexpr const char* CMD_OPENER_OPEN = "opener_open";
inline constexpr const char* CMD_PROCESS_RESTART = "process_restart";

inline constexpr const char* EVENT_RIG_PATCH = "rig:patch";
inline constexpr const char* EVENT_CONNECT_STATE = "connect:state";
inline constexpr const char* EVENT_CHOOSER_STATE = "chooser:state";
// {text}: the activity notice of the automation channels, or null when it clears.
inline constexpr const char* EVENT_AUTOMATION_NOTICE = "automation:notice";

struct PageCommand {
  const char* name;
  std::vector<ArgSpec> args;
};

// Every command the page may call, in declaration order.
inline std::vector<PageCommand> pageCommands() {
  return {
      {CMD_RIG_GET_STATE, {}},   {CMD_RIG_CONNECT, {{"deviceType", ArgType::Text}}},
      {CMD_RIG_DISCONNECT, {}},  {CMD_RIG_START_HEAT, {}},
      {CMD_RIG_STOP_HEAT, {}},   {CMD_UI_GET_STATE, {}},
      {CMD_ERROR_DISMISS, {}},   {CMD_CHOOSER_PICK, {{"deviceId", ArgType::Text}}},
      {CMD_CHOOSER_CANCEL, {}},  {CMD_OPENER_OPEN, {{"url", ArgType::Text}}},
      {CMD_PROCESS_RESTART, {}},
  };
}

inline std::vector<const char*> pageEvents() {
  return {EVENT_RIG_PATCH, EVENT_CONNECT_STATE, EVENT_CHOOSER_STATE, EVENT_AUTOMATION_NOTICE};
}

}  // namespace trovik::app
