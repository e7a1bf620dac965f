#pragma once

#include "app/curve/curve_working_copy.h"
#include "app/page_contract.h"
#include "core/command_table.h"
#include "rig/rig_service.h"

// The curve editor's page commands, declared in ui/src/contract/curve.json.
namespace trovik::app {

// Registers the curve commands: the keeps go to `copy`, an applied curve goes through the
// slope limits to the rig's active profile.
void addCurveCommands(CommandTable& commands, CurveWorkingCopy& copy, rig::RigService& rig);

}  // namespace trovik::app
