#pragma once

#include "app/extras/tipping_flow.h"
#include "app/page_contract.h"
#include "core/command_table.h"

// The page command of the tipping flow.
namespace trovik::app {

// tip_open {}: runs one press of "Buy me a dab"; yields "widget" (the service's panel is
// open in its own window), "page" (the tipping page opened in the browser) or "busy" (an
// earlier press still waits); fails when not even the tipping page could be opened.
void registerTippingCommands(CommandTable& table, TippingFlow& flow);

}  // namespace trovik::app
