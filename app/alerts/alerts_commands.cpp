/*
 * Connects the page to the alerts model: each handler turns one page command into a model call,
 * and the change listener carries state back as an event. The handlers hold the model by
 * reference, so it must outlive the table's use of them. Commands that change something answer
 * null or a flag, and the page sees the new state through the listener.
 */
#include "app/alerts/alerts_commands.h"

#include "app/page_commands.h"

namespace trovik::app {

void registerAlertsCommands(CommandTable& table, AlertsModel& model) {
  const auto argsOf = [](const char* name) { return pageArgs(name); };
  model.setChangeListener(emitOnChange(table, EVENT_ALERTS_STATE, model));
  table.add(CMD_ALERTS_GET_STATE, argsOf(CMD_ALERTS_GET_STATE),
            [&model](Json) -> Task<CommandResult> { co_return model.toJson(); });
  table.add(CMD_ALERTS_DISMISS_LOW_BATTERY, argsOf(CMD_ALERTS_DISMISS_LOW_BATTERY),
            [&model](Json args) -> Task<CommandResult> {
              model.dismissLowBattery(args["forever"].get<bool>());
              co_return Json(nullptr);
            });
  table.add(CMD_SUPPORT_ANSWER, argsOf(CMD_SUPPORT_ANSWER),
            [&model](Json args) -> Task<CommandResult> {
              model.answerSupport(args["yes"].get<bool>());
              co_return Json(nullptr);
            });
  table.add(CMD_UPDATE_DOWNLOAD, argsOf(CMD_UPDATE_DOWNLOAD),
            [&model](Json) -> Task<CommandResult> {
              const auto done = co_await model.acceptUpdate();
              // The model's error text becomes the command's failure, so the page can tell a
              // refused or failed install from a finished one.
              if (!done) co_return fail(done.error());
              co_return Json(nullptr);
            });
  // A false answer means a download is running and the offer stayed open.
  table.add(CMD_UPDATE_LATER, argsOf(CMD_UPDATE_LATER),
            [&model](Json) -> Task<CommandResult> { co_return Json(model.closeUpdate()); });
}

}  // namespace trovik::app
