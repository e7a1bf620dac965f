/*
 * Connects command names to one LocalControlServer: each handler unpacks its JSON arguments, makes
 * a single call on the server and answers null or a small JSON value. The handlers capture the
 * server by reference, so it must outlive every run of them.
 */
#include "host/local_server/local_host_commands.h"

#include "automation/local_api_commands.h"

namespace trovik::local {

void registerLocalCommands(CommandTable& table, LocalControlServer& server) {
  using namespace local_api;
  table.add(CMD_CONFIGURE, configureArgs(), [&server](Json args) -> Task<CommandResult> {
    server.configure(args["token"].get<std::string>());
    co_return Json(nullptr);
  });
  table.add(CMD_PUBLISH_STATE, publishStateArgs(), [&server](Json args) -> Task<CommandResult> {
    server.publishState(args["enabled"].get<bool>(), args["state"],
                        args["updatedAt"].get<std::string>());
    co_return Json(nullptr);
  });
  table.add(CMD_CALL_COUNT, {},
            [&server](Json) -> Task<CommandResult> { co_return Json(server.callCount()); });
  table.add(CMD_SERVER_STATUS, {}, [&server](Json) -> Task<CommandResult> {
    // Read once so both flags come from the same state; a state other than these two gives false
    // for both.
    const ListenState state = server.listenState();
    co_return Json{{"listening", state == ListenState::Listening},
                   {"portInUse", state == ListenState::PortInUse}};
  });
  table.add(CMD_COMMAND_RESULT, commandResultArgs(), [&server](Json args) -> Task<CommandResult> {
    server.commandResult(args["id"].get<std::string>(), args["result"]);
    co_return Json(nullptr);
  });
}

}  // namespace trovik::local
