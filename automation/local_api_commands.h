#pragma once

#include <vector>

#include "core/command_table.h"

// The contract between the local control server in the host and the local command bridge in
// the core: host command names with their argument members, and the event name.
namespace trovik::local_api {

inline constexpr const char* CMD_CONFIGURE = "local_configure";
inline constexpr const char* CMD_PUBLISH_STATE = "local_publish_state";
inline constexpr const char* CMD_CALL_COUNT = "local_call_count";
inline constexpr const char* CMD_COMMAND_RESULT = "local_command_result";
// {listening: boolean, portInUse: boolean}: whether the server listens, or another program
// holds its port.
inline constexpr const char* CMD_SERVER_STATUS = "local_server_status";
inline constexpr const char* EVENT_COMMAND = "local:command";

inline std::vector<ArgSpec> configureArgs() {
  return {{"token", ArgType::Text}};
}
inline std::vector<ArgSpec> publishStateArgs() {
  return {
      {"enabled", ArgType::Boolean}, {"state", ArgType::Any, true}, {"updatedAt", ArgType::Text}};
}
inline std::vector<ArgSpec> commandResultArgs() {
  return {{"id", ArgType::Text}, {"result", ArgType::Any, true}};
}

}  // namespace trovik::local_api
