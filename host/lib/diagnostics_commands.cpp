/*
 * Registers the two diagnostics commands, each built from the supplied actions. Saving asks for a
 * path first, then builds the report and writes it, so a cancelled dialog costs no report.
 */
#include "host/lib/diagnostics_commands.h"

namespace trovik::host {

void addDiagnosticsCommands(CommandTable& table, const DiagnosticsActions& actions) {
  table.add(CMD_DIAGNOSTICS_SAVE, {}, [actions](Json) -> Task<CommandResult> {
    const std::optional<std::string> path = co_await actions.pickSavePath(actions.suggestedPath());
    // Cancelling is a normal answer, null, and not a failure.
    if (!path || path->empty()) co_return Json(nullptr);
    const std::string text = co_await actions.report();
    if (!actions.writeFile(*path, text))
      co_return fail("Could not save the diagnostics to " + *path + ".");
    co_return Json{{"path", *path}};
  });
  table.add(CMD_DIAGNOSTICS_OPEN_LOG_FOLDER, {}, [actions](Json) -> Task<CommandResult> {
    if (!actions.openLogFolder()) co_return fail("The system could not open the log folder.");
    co_return Json(nullptr);
  });
}

}  // namespace trovik::host
