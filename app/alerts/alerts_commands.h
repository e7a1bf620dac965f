#pragma once

#include "app/alerts/alerts_model.h"
#include "core/command_table.h"

namespace trovik::app {

// Registers the alerts' page commands (declared in ui/src/contract/alerts.json) on the table and
// makes every change of the model's state reach the page as "alerts:state" (only when the payload
// changed).
void registerAlertsCommands(CommandTable& table, AlertsModel& model);

}  // namespace trovik::app
