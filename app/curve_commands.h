#pragma once

#include <vector>

#include "app/curve_working_copy.h"
#include "app/page_contract.h"
#include "core/command_table.h"
#include "rig/rig_service.h"

// The curve editor's page commands. ui/src/contract/curve.json declares the same.
namespace trovik::app {

// {} → {workingCurve: [{tempF, timeSecs}] or null, locks: {"<profile>": true}}
inline constexpr const char* CMD_CURVE_GET = "curve_get";
// {points} → null: the working curve after an edit.
inline constexpr const char* CMD_CURVE_SAVE_WORKING = "curve_save_working";
// {profile, locked} → the lock map after the change.
inline constexpr const char* CMD_CURVE_SET_LOCK = "curve_set_lock";
// {} → null: the panel has opened.
inline constexpr const char* CMD_CURVE_OPENED = "curve_opened";
// {points} → the points written to the rig, after the slope limits.
inline constexpr const char* CMD_CURVE_APPLY = "curve_apply";

// Every curve command with its argument members, in declaration order.
std::vector<PageCommand> curveCommands();

// Registers the curve commands: the keeps go to `copy`, an applied curve goes through the
// slope limits to the rig's active profile.
void addCurveCommands(CommandTable& commands, CurveWorkingCopy& copy, rig::RigService& rig);

}  // namespace trovik::app
