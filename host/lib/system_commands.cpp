/*
 * Registers the commands that act on the system outside the program. Each handler captures its own
 * copy of its action, and success is answered with JSON null.
 */
#include "host/lib/system_commands.h"

#include "host/lib/link_policy.h"

namespace trovik::host {

void addSystemCommands(CommandTable& table, const SystemActions& actions) {
  table.add(CMD_OPENER_OPEN, {{"url", ArgType::Text}},
            [open = actions.openUrl](Json args) -> Task<CommandResult> {
              const std::string url = args["url"].get<std::string>();
              // Checked before the action is called, so an address with another scheme never
              // reaches it.
              if (!isSystemScheme(url))
                co_return fail("Not allowed to open " + url +
                               ": only http, https, mailto and tel addresses open");
              if (!open(url)) co_return fail("The system could not open " + url);
              co_return Json(nullptr);
            });
  table.add(CMD_PROCESS_RESTART, {}, [restart = actions.restart](Json) -> Task<CommandResult> {
    restart();
    co_return Json(nullptr);
  });
}

}  // namespace trovik::host
