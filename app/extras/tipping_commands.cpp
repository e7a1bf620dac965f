/*
 * Registers the command that runs one tipping press; the handler holds the flow by reference, so
 * the flow must outlive the table's use of it.
 */
#include "app/extras/tipping_commands.h"

namespace trovik::app {

void registerTippingCommands(CommandTable& table, TippingFlow& flow) {
  table.add(CMD_TIP_OPEN, pageArgs(CMD_TIP_OPEN), [&flow](Json) -> Task<CommandResult> {
    const TippingFlow::Outcome outcome = co_await flow.open();
    if (outcome == TippingFlow::Outcome::Unopened)
      co_return fail("The tipping page could not be opened");
    co_return Json(outcomeName(outcome));
  });
}

}  // namespace trovik::app
